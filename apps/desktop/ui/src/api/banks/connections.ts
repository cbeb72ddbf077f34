// api/banks/connections.ts: every way Marlow reaches outside this computer, as the settings stand.
import { invoke } from '../../lib/ipc';

export type Connection = { name: string; host: string; sends: string; inUse: boolean; when: string };

// `private`: nothing in use leaves this computer but the update check and usage statistics.
export type Connections = { private: boolean; items: Connection[] };

export const connections = () => invoke<Connections>('connections');
