// example_notice.tsx: on the screens that plan from the household, until one is saved, a small
// notice that the figures are an example's, with "Plan from your books" to save one from the
// books' balances and spending in one click.
import { useEffect, useState } from 'preact/hooks';

import * as householdApi from '../api/household/household';
import * as plansApi from '../api/planning/plans';
import { IpcError } from '../lib/ipc';
import { useNewest } from './common';
import { fromBooksSaid, householdFromBooks } from '../lib/household/household';

// `formBelow`: the household form follows the notice on its screen.
export function ExampleNotice({ onPlanned, formBelow = false }: { onPlanned?: () => void; formBelow?: boolean }) {
  const [saved, setSaved] = useState<boolean>();
  const [said, setSaid] = useState<string>();
  const [busy, setBusy] = useState(false);
  const { ask } = useNewest();
  useEffect(() => {
    ask(householdApi.householdIsSaved()).then(setSaved, () => setSaved(true));
  }, []);
  const plan = async () => {
    setBusy(true);
    try {
      const [books, example] = await Promise.all([plansApi.interviewPrefill(), householdApi.household()]);
      // Empty books would only zero the example's balances.
      if (books.accounts.length === 0 && books.spendingCents === null) {
        setSaid('Import a statement first, so there is something in the books to plan from.');
        return;
      }
      await householdApi.saveHousehold(householdFromBooks(example, books));
      setSaved(true);
      setSaid(fromBooksSaid(books, formBelow));
      onPlanned?.();
    } catch (error) {
      setSaid(error instanceof IpcError ? error.message : String(error));
    } finally {
      setBusy(false);
    }
  };
  if (saved === undefined) return null;
  if (saved) return said === undefined ? null : <p class="quiet example-planned" role="status">{said}</p>;
  return (
    <p class="banner example-banner" role="status">
      These figures are for an example household, not yours.{' '}
      <button type="button" disabled={busy} onClick={() => void plan()}>
        {busy ? 'Planning…' : 'Plan from your books'}
      </button>
      {said === undefined ? null : <span class="refusal"> {said}</span>}
    </p>
  );
}
