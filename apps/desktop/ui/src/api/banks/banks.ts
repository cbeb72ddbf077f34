// api/banks/banks.ts: linked banks and company logos.
import { invoke } from '../../lib/ipc';

export type LinkedItem = {
  itemId: string;
  institution: string;
  cursor: string;
  status: string; // "active", "paused", "login_required"
  lastSynced: string;
  lastError: string;
  logo: string;
  color: string;
  logoChecked: boolean;
};

export type BankSyncReport = { added: number; updated: number; removed: number; skipped: number; reconciled: number };
export type BankOutcome = { bank: string; report: BankSyncReport | null; error: string | null };
export type LinkReturn = { publicToken: string; institution: string };
export type CompanyLogo = { key: string; image: string };

export const bankItems = () => invoke<LinkedItem[]>('bank_items');
export const bankConnect = () => invoke<null>('bank_connect');
export const bankRelink = (itemId: string) => invoke<null>('bank_relink', { itemId });
export const bankFinishLink = (link: LinkReturn) =>
  invoke<BankSyncReport>('bank_finish_link', { publicToken: link.publicToken, institution: link.institution });
export const bankSyncAll = () => invoke<BankOutcome[]>('bank_sync_all');
export const bankSetPaused = (itemId: string, paused: boolean) => invoke<null>('bank_set_paused', { itemId, paused });
export const bankUnlink = (itemId: string) => invoke<number>('bank_unlink', { itemId });
export const companyLogosOn = () => invoke<boolean>('company_logos_on');
export const setCompanyLogos = (on: boolean) => invoke<null>('set_company_logos', { on });
// The stored company pictures (none while logos are off).
export const companyLogoImages = () => invoke<CompanyLogo[]>('company_logo_images');
// Fetches the pictures of these brands that are due, from each company's own website; answers
// those found now.
export const downloadCompanyLogos = (keys: string[]) => invoke<CompanyLogo[]>('download_company_logos', { keys });
