// student_loans.tsx: the Student loans page: for each loan of the viewed plan's household, every
// repayment plan with its first payment, total paid, payoff or forgiveness year and cost; and the
// debts of the books that look like student loans, which can be added to the household.
import * as goalsApi from '../../api/goals/goals';
import * as householdApi from '../../api/household/household';
import type { LoanCandidate } from '../../api/goals/goals';
import { useRef } from 'preact/hooks';

import { Amount, attempt, Loading, useLoad } from '../../components/common';
import { ListTable, num } from '../../components/list_table';

const planNames: Record<string, string> = {
  standard: 'Standard',
  tiered_standard: 'Tiered standard',
  graduated: 'Graduated',
  extended: 'Extended',
  ibr: 'Income-based',
  ibr_old: 'Income-based (before 2014)',
  paye: 'Pay as you earn',
  icr: 'Income-contingent',
  rap: 'Repayment assistance',
  private: 'Private',
};

const planName = (plan: string) => planNames[plan] ?? plan;

// The loan row the household keeps for a debt of the books, linked by the account's name.
function loanOf(c: LoanCandidate): Record<string, unknown> {
  const row: Record<string, unknown> = { name: c.name, person: 0, balanceCents: c.balanceCents, plan: 'standard', account: c.name };
  if (c.rateBp !== null) row.rateBp = c.rateBp;
  if (c.paymentCents !== null) row.paymentCents = c.paymentCents;
  if (c.monthsLeft !== null) row.monthsLeft = c.monthsLeft;
  return row;
}

export function StudentLoansScreen() {
  const [views, reloadViews] = useLoad(goalsApi.studentLoansView, []);
  const [candidates, reloadCandidates] = useLoad(goalsApi.studentLoanCandidates, []);
  // Each add reads the household and saves it whole, so adds run one after another: two quick
  // presses would otherwise both save the household read before either, and one loan would be lost.
  const adding = useRef<Promise<void>>(Promise.resolve());
  const addNow = async (c: LoanCandidate) => {
    const household = await attempt(householdApi.household());
    if (household === undefined) return;
    const loans = Array.isArray(household.studentLoans) ? household.studentLoans : [];
    if (loans.some((l) => (l as { account?: unknown }).account === c.name)) return;
    if ((await attempt(householdApi.saveHousehold({ ...household, studentLoans: [...loans, loanOf(c)] }))) === undefined) return;
    void reloadViews();
    void reloadCandidates();
  };
  const add = (c: LoanCandidate) => (adding.current = adding.current.then(() => addNow(c)));
  return (
    <>
      {views === undefined ? <Loading /> : null}
      {views !== undefined && views.length === 0 ? <p class="quiet">No student loans in the household.</p> : null}
      {(views ?? []).map((v) => (
        <section key={v.id || v.name} class="card loan" aria-label={v.name}>
          <h2>{v.name}</h2>
          <p class="quiet">
            Now on {planName(v.plan)}; the tax on what is forgiven is estimated at <Amount cents={v.taxEstimateCents} />.
          </p>
          <ListTable
            class="loan-plans"
            heads={['Plan', num('First payment'), num('Total paid'), 'Paid off or forgiven', num('Cost')]}
            rows={v.compare}
            row={(o) => (
              <tr key={o.plan} data-plan={o.plan} class={o.plan === v.plan ? 'current' : undefined}>
                <td>{planName(o.plan)}</td>
                <td class="num">
                  <Amount cents={o.firstMonthlyCents} />
                </td>
                <td class="num">
                  <Amount cents={o.totalPaidCents} />
                </td>
                <td>
                  {o.paidOffYear !== null ? `Paid off in ${o.paidOffYear}` : null}
                  {o.forgivenYear !== null ? `Forgiven in ${o.forgivenYear}${o.forgivenBy === 'pslf' ? ' (PSLF)' : ''}` : null}
                  {o.paidOffYear === null && o.forgivenYear === null ? 'Still owed after 40 years' : null}
                </td>
                <td class="num">
                  <Amount cents={o.costCents} />
                </td>
              </tr>
            )}
          />
        </section>
      ))}
      <section class="card" aria-label="From the books">
        <h2>Student loans in the books</h2>
        {candidates !== undefined && candidates.length === 0 ? <p class="quiet">Every student loan of the books is in the household.</p> : null}
        <ul class="candidates">
          {(candidates ?? []).map((c) => (
            <li key={c.name} data-candidate={c.name}>
              {c.name} <Amount cents={c.balanceCents} />{' '}
              <button type="button" onClick={() => void add(c)}>
                Add to the household
              </button>
            </li>
          ))}
        </ul>
      </section>
    </>
  );
}
