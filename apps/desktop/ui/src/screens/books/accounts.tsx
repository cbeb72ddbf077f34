// accounts.tsx: the accounts with their balances, grouped, with their side, group, opening
// balance and the sign of charges in their statements, and the form that adds an account kept by
// hand.
import { useState } from 'preact/hooks';

import * as accountsApi from '../../api/books/accounts';
import * as sidesApi from '../../api/business/sides';
import * as household from '../../api/household/household';
import * as syncApi from '../../api/sync/household_sync';
import type { OwnerChoice } from '../../api/household/household';
import { OwnerPicker } from '../../components/owner_picker';
import { CompanyLogo, useCompanyLogos } from '../../components/company_logo';
import { Amount, attempt, Loading, useLoad } from '../../components/common';
import { netWorth, sections } from '../../lib/books/groups';
import { centsForInput, parseAmount } from '../../lib/money';
import { kindText } from '../../lib/books/kinds';
import { showError } from '../../lib/errors';
import { ListTable, num } from '../../components/list_table';

// The balance a new account starts from is the one before its first line: statements imported
// later add their lines to it.
const openingBalanceHint = "The balance before the account's first line. Lines you enter or import are added to it.";

function AddAccount({ added }: { added: () => void }) {
  const [name, setName] = useState('');
  const [kind, setKind] = useState<string>(accountsApi.manualAccountKinds[0]);
  const [balance, setBalance] = useState('0.00');
  const submit = async (event: Event) => {
    event.preventDefault();
    const amount = parseAmount(balance);
    if (!amount.ok) return showError(amount.error);
    const id = await attempt(accountsApi.addManualAccount(name, kind, amount.value));
    if (id === undefined) return;
    setName('');
    setBalance('0.00');
    added();
  };
  return (
    <form class="card form-row" onSubmit={submit} aria-label="Add an account">
      <h2>Add an account</h2>
      <label>
        Name
        <input name="name" value={name} onInput={(e) => setName(e.currentTarget.value)} placeholder="Credit union savings" />
      </label>
      <label>
        Kind
        <select name="kind" value={kind} onChange={(e) => setKind(e.currentTarget.value)}>
          {accountsApi.manualAccountKinds.map((label) => (
            <option key={label} value={label}>
              {label}
            </option>
          ))}
        </select>
      </label>
      <label>
        Opening balance
        <small class="quiet field-hint" id="opening-balance-hint">
          {openingBalanceHint}
        </small>
        <input
          name="balance"
          inputMode="decimal"
          value={balance}
          aria-label="Opening balance"
          aria-describedby="opening-balance-hint"
          onInput={(e) => setBalance(e.currentTarget.value)}
        />
      </label>
      <button type="submit">Add account</button>
    </form>
  );
}

function OpeningBalance({ account, changed }: { account: accountsApi.AccountRow; changed: () => void }) {
  const [text, setText] = useState(centsForInput(account.openingCents));
  const save = async (event: Event) => {
    event.preventDefault();
    const amount = parseAmount(text);
    if (!amount.ok) return showError(amount.error);
    if ((await attempt(accountsApi.setOpeningBalance(account.id, amount.value))) !== undefined) changed();
  };
  return (
    <form class="inline" onSubmit={save}>
      <input
        aria-label={`Opening balance of ${account.name}`}
        class="amount-input"
        inputMode="decimal"
        value={text}
        onInput={(e) => setText(e.currentTarget.value)}
      />
      <button type="submit">Set</button>
    </form>
  );
}

function GroupField({ account, changed }: { account: accountsApi.AccountRow; changed: () => void }) {
  const [text, setText] = useState(account.group ?? '');
  const save = async (event: Event) => {
    event.preventDefault();
    const group = text.trim() === '' ? null : text;
    if ((await attempt(accountsApi.setAccountGroup(account.id, group))) !== undefined) changed();
  };
  return (
    <form class="inline" onSubmit={save}>
      <input
        aria-label={`Group of ${account.name}`}
        list="account-groups"
        value={text}
        placeholder="No group"
        onInput={(e) => setText(e.currentTarget.value)}
      />
      <button type="submit">Set</button>
    </form>
  );
}

// How an account's statements write charges: left to each file (null), as positive amounts
// (reversed, as many cards do) or as negative ones.
const signChoices: { value: string; reversed: boolean | null; label: string }[] = [
  { value: 'file', reversed: null, label: 'Worked out from each file' },
  { value: 'reversed', reversed: true, label: 'Shown as positive amounts' },
  { value: 'normal', reversed: false, label: 'Shown as negative amounts' },
];

function StatementSigns({ account, changed }: { account: accountsApi.AccountRow; changed: () => void }) {
  const current = signChoices.find((choice) => choice.reversed === account.amountsReversed) ?? signChoices[0];
  const choose = async (value: string) => {
    const choice = signChoices.find((entry) => entry.value === value) ?? signChoices[0];
    await attempt(accountsApi.setAmountsReversed(account.id, choice.reversed));
    changed();
  };
  return (
    <select aria-label={`Charges in statements of ${account.name}`} value={current.value} onChange={(e) => void choose(e.currentTarget.value)}>
      {signChoices.map((choice) => (
        <option key={choice.value} value={choice.value}>
          {choice.label}
        </option>
      ))}
    </select>
  );
}

function AccountLine({
  account,
  owners,
  pictures,
  changed,
}: {
  account: accountsApi.AccountRow;
  owners: OwnerChoice[];
  pictures: ReadonlyMap<string, string>;
  changed: () => void;
}) {
  const moveSide = async (side: sidesApi.Side) => {
    // Reloaded either way, so a refused move puts the choice back.
    await attempt(sidesApi.setAccountSide(account.id, side));
    changed();
  };
  return (
    <tr data-account={account.name}>
      <td>
        <CompanyLogo text={account.name} pictures={pictures} />
        <span class="name">{account.name}</span>
        <span class="quiet kind">{kindText(account.kind)}</span>
      </td>
      <td>
        <div class="account-settings">
          <div class="setting">
            <span class="caption">Side</span>
            <select
              aria-label={`Side of ${account.name}`}
              value={account.side}
              onChange={(e) => void moveSide(e.currentTarget.value as sidesApi.Side)}
            >
              <option value="personal">Personal</option>
              <option value="business">Business</option>
            </select>
          </div>
          <div class="setting">
            <span class="caption">Group</span>
            <GroupField key={`${account.id}:${account.group ?? ''}`} account={account} changed={changed} />
          </div>
          <div class="setting">
            <span class="caption">Opening balance</span>
            <OpeningBalance key={`${account.id}:${account.openingCents}`} account={account} changed={changed} />
          </div>
          <div class="setting">
            <span class="caption">Owner</span>
            <OwnerPicker
              label={`Owner of ${account.name}`}
              choices={owners}
              value={account.owner}
              pick={(owner) => void attempt(household.setAccountOwner(account.id, owner ?? 'joint')).then(changed)}
            />
          </div>
          <div class="setting">
            <span class="caption">Partner sees</span>
            <select
              aria-label={`Partner sees ${account.name}`}
              value={account.visibility}
              onChange={(e) =>
                // Reloaded either way: an account from the partner keeps their choice, and its
                // message is shown.
                void attempt(syncApi.setAccountVisibility(account.id, e.currentTarget.value as syncApi.Visibility)).then(changed)
              }
            >
              <option value="shared">Shared</option>
              <option value="balance">Balance only</option>
              <option value="private">Private</option>
            </select>
          </div>
          <div class="setting">
            <span class="caption">Charges in statements</span>
            <StatementSigns account={account} changed={changed} />
          </div>
        </div>
      </td>
      <td class="num balance">
        <Amount cents={account.balanceCents} />
      </td>
    </tr>
  );
}

export function Accounts() {
  const [rows, reload] = useLoad(accountsApi.accounts, []);
  const [owners] = useLoad(household.ownerChoices, []);
  const pictures = useCompanyLogos(rows?.map((row) => row.name) ?? []);
  if (rows === undefined) return <Loading />;
  const groups = [...new Set(rows.flatMap((row) => (row.group === null ? [] : [row.group])))];
  return (
    <div class="stack">
      <p class="total">
        Total of all accounts: <Amount cents={netWorth(rows)} />
      </p>
      <datalist id="account-groups">
        {groups.map((group) => (
          <option key={group} value={group} />
        ))}
      </datalist>
      {rows.length === 0 ? (
        <p class="quiet">No accounts yet. Add one below, or import a statement.</p>
      ) : (
        sections(rows).map((section) => (
          <section class="card" key={section.name ?? ''} aria-label={section.name ?? 'Accounts'}>
            {section.name === null ? null : (
              <h2 class="group-head">
                <span class="group-name">{section.name}</span>
                <span class="group-total">
                  <Amount cents={section.totalCents} />
                </span>
              </h2>
            )}
            <ListTable
              class="grid accounts-table"
              heads={['Account', 'Settings', num('Balance')]}
              rows={section.accounts}
              row={(account) => (
                <AccountLine key={account.id} account={account} owners={owners ?? []} pictures={pictures} changed={reload} />
              )}
            />
          </section>
        ))
      )}
      <AddAccount added={reload} />
    </div>
  );
}
