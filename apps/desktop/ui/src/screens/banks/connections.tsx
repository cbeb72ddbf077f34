// connections.tsx: the Connections page: whether Marlow is in private mode, then each connection
// with where it goes, what it sends, when, and whether it is on. Texts are shown as text.
import * as connectionsApi from '../../api/banks/connections';
import { Loading, useLoad } from '../../components/common';
import { ListTable } from '../../components/list_table';

export function ConnectionsScreen() {
  const [page] = useLoad(connectionsApi.connections, []);
  if (page === undefined) return <Loading />;
  // The rows that go out in every mode, as far as this build lists them.
  const everyMode = new Map([
    ['Update check', 'the update check'],
    ['Anonymous usage statistics', 'anonymous usage statistics'],
  ]);
  const outgoing = page.items.filter((row) => row.inUse && everyMode.has(row.name)).map((row) => everyMode.get(row.name));
  const only = outgoing.length ? ` Only ${outgoing.join(' and ')} ${outgoing.length > 1 ? 'go' : 'goes'} out.` : '';
  return (
    <>
      <p class={page.private ? 'banner private-mode on' : 'banner private-mode'} role="status">
        {page.private
          ? `Private mode: nothing about your money leaves this computer.${only}`
          : 'Not in private mode: the connections marked On below send data outside this computer.'}
      </p>
      <ListTable
        class="connections"
        label="Connections"
        heads={[
          <th scope="col">Connection</th>,
          <th scope="col">Where it goes</th>,
          <th scope="col">What it sends</th>,
          <th scope="col">When</th>,
          <th scope="col">Now</th>,
        ]}
        rows={page.items}
        row={(row) => (
          <tr key={row.name} class={row.inUse ? 'in-use' : undefined}>
            <th scope="row" class="connection-name">
              {row.name}
            </th>
            <td class="connection-host">{row.host}</td>
            <td class="connection-sends">{row.sends}</td>
            <td class="connection-when">{row.when}</td>
            <td class="connection-state">{row.inUse ? 'On' : 'Off'}</td>
          </tr>
        )}
      />
    </>
  );
}
