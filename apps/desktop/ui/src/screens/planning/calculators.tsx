// calculators.tsx: the Calculators page: one form per stand-alone calculator (restricted stock,
// stock purchase, early IRA payments, giving bunching, gain harvesting, the premium credit, rent
// or buy, and the cost of care). Amounts are typed in dollars and shown in the program's money
// form; each calculator's own message is shown unchanged.
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';

import * as calc from '../../api/planning/calculators';
import * as planApi from '../../api/planning/plans';
import type { OffsetEffect } from '../../api/planning/plans';
import type { CareKind, RentBuyOutcome, Sepp } from '../../api/planning/calculators';
import type { FilingStatus } from '../../api/planning/taxes';
import {
  breakEvenText,
  careKinds,
  formatPovertyPercent,
  fractionOf,
  readAges,
  readForm,
  readRate,
  readWhole,
  worthBars,
  type Reader,
} from '../../lib/planning/calculators';
import { Facts, FilingSelect, outcome, StateSelect, useShown, type Shown } from '../../components/forms';
import { formatCents, parseAmount } from '../../lib/money';
import { ListTable } from '../../components/list_table';
import { Refusal } from '../../components/result';

const amount: Reader<number> = parseAmount;
const whole = (hint: string): Reader<number> => (text) => readWhole(text, hint);
const years = whole('Enter a number of years like 10.');
const people = whole('Enter how many people, like 2.');

type Texts = Record<string, string>;

function useTexts(initial: Texts = {}) {
  const [texts, setTexts] = useState<Texts>(initial);
  const set = (name: string, value: string) => setTexts((current) => ({ ...current, [name]: value }));
  return [texts, set] as const;
}

function Field(props: { label: string; name: string; texts: Texts; set: (name: string, value: string) => void; money?: boolean }) {
  return (
    <label>
      {props.label}
      <input
        name={props.name}
        class={props.money ? 'amount-input' : undefined}
        size={props.money ? undefined : 6}
        inputMode="decimal"
        value={props.texts[props.name] ?? ''}
        onInput={(e) => props.set(props.name, e.currentTarget.value)}
      />
    </label>
  );
}

// One calculator: its title, what it answers, its form and what it shows.
function Calculator<T>(props: {
  label: string;
  lead: string;
  button: string;
  shown: Shown<T>;
  onRun: () => Promise<void>;
  fields: ComponentChildren;
  children?: (value: T) => ComponentChildren;
}) {
  const run = async (event: Event) => {
    event.preventDefault();
    await props.onRun();
  };
  return (
    <section class="card" aria-label={props.label}>
      <h2>{props.label}</h2>
      <p class="quiet lead">{props.lead}</p>
      <form class="form-row" onSubmit={run}>
        {props.fields}
        <button type="submit">{props.button}</button>
      </form>
      <Refusal text={props.shown.refusal} quiet />
      {props.shown.value !== undefined && props.children ? props.children(props.shown.value) : null}
    </section>
  );
}

const yesNo = (flag: boolean) => (flag ? 'Yes' : 'No');

function RsuVest() {
  const [texts, set] = useTexts();
  const [shown, show] = useShown<calc.VestResult>();
  const run = async () => {
    const form = readForm(texts, {
      shares: whole('Enter a whole number of shares.'),
      price: amount,
      federal: readRate,
      other: readRate,
    });
    if (!form.ok) return show({ refusal: form.error });
    const { shares, price, federal, other } = form.value;
    await show(outcome(() => calc.rsuVest(shares, price, fractionOf(federal), fractionOf(other))));
  };
  return (
    <Calculator
      label="RSU vest"
      lead="What a vest of restricted stock units leaves after the tax withheld on it."
      button="Work out the vest"
      shown={shown}
      onRun={run}
      fields={
        <>
          <Field label="Shares vesting" name="shares" texts={texts} set={set} />
          <Field label="Share price" name="price" texts={texts} set={set} money />
          <Field label="Federal withholding %" name="federal" texts={texts} set={set} />
          <Field label="Other withholding %" name="other" texts={texts} set={set} />
        </>
      }
    >
      {(vest) => (
        <Facts
          prefix="rsu"
          rows={[
            ['Value', 'value', formatCents(vest.valueCents)],
            ['Withheld', 'withheld', formatCents(vest.withheldCents)],
            ['Shares sold', 'sold', String(vest.sharesSold)],
            ['Shares kept', 'kept', String(vest.sharesKept)],
            ['Cash back', 'cash-back', formatCents(vest.cashBackCents)],
          ]}
        />
      )}
    </Calculator>
  );
}

function EsppPurchase() {
  const [texts, set] = useTexts({ discount: '15' });
  const [lookback, setLookback] = useState(true);
  const [shown, show] = useShown<calc.EsppResult>();
  const run = async () => {
    const form = readForm(texts, { contributions: amount, offering: amount, purchase: amount, discount: readRate });
    if (!form.ok) return show({ refusal: form.error });
    const { contributions, offering, purchase, discount } = form.value;
    await show(outcome(() => calc.esppPurchase(contributions, offering, purchase, fractionOf(discount), lookback)));
  };
  return (
    <Calculator
      label="ESPP purchase"
      lead="What an employee stock purchase buys with the period's contributions."
      button="Work out the purchase"
      shown={shown}
      onRun={run}
      fields={
        <>
          <Field label="Contributions" name="contributions" texts={texts} set={set} money />
          <Field label="Price on the offering day" name="offering" texts={texts} set={set} money />
          <Field label="Price on the purchase day" name="purchase" texts={texts} set={set} money />
          <Field label="Discount %" name="discount" texts={texts} set={set} />
          <label class="check">
            <input type="checkbox" name="lookback" checked={lookback} onChange={(e) => setLookback(e.currentTarget.checked)} />
            Look-back
          </label>
        </>
      }
    >
      {(espp) => (
        <Facts
          prefix="espp"
          rows={[
            ['Price paid per share', 'price', formatCents(espp.purchasePriceCents)],
            ['Shares bought', 'shares', String(espp.shares)],
            ['Left over', 'leftover', formatCents(espp.leftoverCents)],
            ['Discount gain', 'gain', formatCents(espp.discountGainCents)],
          ]}
        />
      )}
    </Calculator>
  );
}

const seppNames: Record<calc.SeppMethod, string> = {
  required_minimum: 'Required minimum',
  fixed_amortization: 'Fixed amortization',
};

function SeppTable({ methods }: { methods: Sepp[] }) {
  return (
    <table class="grid sepp-methods">
      <thead>
        <tr>
          <th />
          {methods.map((s) => (
            <th key={s.method} class="num">
              {seppNames[s.method]}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        <tr>
          <td>Yearly withdrawal</td>
          {methods.map((s) => (
            <td key={s.method} class={`num sepp-yearly sepp-${s.method}`}>
              {formatCents(s.yearlyCents)}
            </td>
          ))}
        </tr>
        <tr>
          <td>Amount</td>
          {methods.map((s) => (
            <td key={s.method} class="num">
              {s.level ? 'The same every year' : 'Worked out again each year'}
            </td>
          ))}
        </tr>
        <tr>
          <td>May stop at age</td>
          {methods.map((s) => (
            <td key={s.method} class="num">
              {s.earliestStopAge}
            </td>
          ))}
        </tr>
      </tbody>
    </table>
  );
}

function EarlyIra() {
  const [texts, set] = useTexts();
  const [shown, show] = useShown<Sepp[]>();
  const run = async () => {
    const form = readForm(texts, { balance: amount, age: whole('Enter an age like 50.'), rate: readRate });
    if (!form.ok) return show({ refusal: form.error });
    const { balance, age, rate } = form.value;
    await show(outcome(() => calc.sepp(balance, age, rate)));
  };
  return (
    <Calculator
      label="SEPP"
      lead="Substantially equal periodic payments from an IRA before 59½, by both methods."
      button="Work out the payments"
      shown={shown}
      onRun={run}
      fields={
        <>
          <Field label="IRA balance" name="balance" texts={texts} set={set} money />
          <Field label="Age" name="age" texts={texts} set={set} />
          <Field label="Interest rate %" name="rate" texts={texts} set={set} />
        </>
      }
    >
      {(methods) => <SeppTable methods={methods} />}
    </Calculator>
  );
}

function GivingBunching() {
  const [texts, set] = useTexts();
  const [filing, setFiling] = useState<FilingStatus>('single');
  const [shown, show] = useShown<calc.Bunching>();
  const run = async () => {
    const form = readForm(texts, { income: amount, other: amount, gift: amount, years });
    if (!form.ok) return show({ refusal: form.error });
    const { income, other, gift, years: count } = form.value;
    await show(outcome(() => calc.dafBunching(filing, income, other, gift, count)));
  };
  return (
    <Calculator
      label="Giving bunching"
      lead="Giving the same every year, against giving several years' gifts at once, under the 2026 federal tax."
      button="Compare"
      shown={shown}
      onRun={run}
      fields={
        <>
          <FilingSelect value={filing} onChange={setFiling} />
          <Field label="Income" name="income" texts={texts} set={set} money />
          <Field label="Other itemized deductions" name="other" texts={texts} set={set} money />
          <Field label="Gift each year" name="gift" texts={texts} set={set} money />
          <Field label="Years" name="years" texts={texts} set={set} />
        </>
      }
    >
      {(b) => (
        <Facts
          prefix="daf"
          rows={[
            [`Tax over ${b.years} years, giving every year`, 'each-year', formatCents(b.taxEachYearCents)],
            [`Tax over ${b.years} years, giving at once`, 'bunched', formatCents(b.taxBunchedCents)],
            ['Saved by bunching', 'saved', formatCents(b.savedCents)],
            ['Itemizes anyway', 'itemizes', yesNo(b.itemizesAnyway)],
          ]}
        />
      )}
    </Calculator>
  );
}

function GainHarvest() {
  const [texts, set] = useTexts({ household: '1' });
  const [filing, setFiling] = useState<FilingStatus>('single');
  const [shown, show] = useShown<calc.HarvestPlan>();
  const run = async () => {
    const form = readForm(texts, { income: amount, gains: amount, household: people });
    if (!form.ok) return show({ refusal: form.error });
    const { income, gains, household } = form.value;
    await show(outcome(() => calc.harvestPlan(filing, income, gains, household)));
  };
  return (
    <Calculator
      label="Gain harvesting"
      lead="How much long-term gain can be taken this year at the 0% rate."
      button="Find the room"
      shown={shown}
      onRun={run}
      fields={
        <>
          <FilingSelect value={filing} onChange={setFiling} />
          <Field label="Ordinary income" name="income" texts={texts} set={set} money />
          <Field label="Gains already taken" name="gains" texts={texts} set={set} money />
          <Field label="Household size" name="household" texts={texts} set={set} />
        </>
      }
    >
      {(h) => (
        <Facts
          prefix="harvest"
          rows={[
            ['Gain at 0%', 'room', formatCents(h.zeroRateRoomCents)],
            ['Tax saved', 'saved', formatCents(h.taxSavedCents)],
            ['Premium-credit cliff', 'cliff', formatCents(h.acaCliffCents)],
            ['Room below the cliff', 'cliff-room', formatCents(h.acaRoomCents)],
            ['Past the cliff', 'crosses', yesNo(h.gainCrossesAcaCliff)],
          ]}
        />
      )}
    </Calculator>
  );
}

function PremiumCredit() {
  const [texts, set] = useTexts({ household: '1' });
  const [shown, show] = useShown<calc.AcaEstimate>();
  const run = async () => {
    const form = readForm(texts, { ages: readAges, household: people, income: amount });
    if (!form.ok) return show({ refusal: form.error });
    const { ages, household, income } = form.value;
    await show(outcome(() => calc.acaEstimate(ages, household, income)));
  };
  return (
    <Calculator
      label="Premium credit"
      lead="What marketplace cover costs after the premium credit, at a benchmark of $625 a month for a 40-year-old."
      button="Estimate"
      shown={shown}
      onRun={run}
      fields={
        <>
          <Field label="Ages of those needing cover" name="ages" texts={texts} set={set} />
          <Field label="Household size" name="household" texts={texts} set={set} />
          <Field label="Income" name="income" texts={texts} set={set} money />
        </>
      }
    >
      {(a) => (
        <Facts
          prefix="aca"
          rows={[
            ['Benchmark premium', 'benchmark', formatCents(a.benchmarkCents)],
            ['Of the poverty line', 'fpl', formatPovertyPercent(a.fplPercent)],
            ['Expected contribution', 'expected', formatCents(a.expectedCents)],
            ['Premium credit', 'credit', formatCents(a.creditCents)],
            ['Net cost', 'net', formatCents(a.netCents)],
            ['Net per person', 'per-person', formatCents(a.netPerPersonCents)],
            ['400% of the poverty line', 'cliff', formatCents(a.cliffCents)],
            ['Medicaid likely', 'medicaid', yesNo(a.medicaidLikely)],
          ]}
        />
      )}
    </Calculator>
  );
}

function WorthBars({ outcome: o }: { outcome: RentBuyOutcome }) {
  return (
    <div class="rent-buy" aria-label={`Net worth after ${o.years} years`}>
      <ListTable
        class="grid worth-bars"
        rows={worthBars(o)}
        row={(bar) => (
          <tr key={bar.key} class={`worth-${bar.key}`}>
            <td>{bar.label}</td>
            <td class="worth-bar">
              <span class={bar.negative ? 'bar negative' : 'bar'} style={{ width: `${bar.width}%` }} />
            </td>
            <td class="num worth-cents">{formatCents(bar.cents)}</td>
          </tr>
        )}
      />
      <Facts
        prefix="rentbuy"
        rows={[
          ['Buying comes out ahead in', 'break-even', breakEvenText(o.breakEvenYear)],
          ['Buying ahead by', 'advantage', formatCents(o.buyAdvantageCents)],
          ['Mortgage payment a month', 'payment', formatCents(o.monthlyPaymentCents)],
        ]}
      />
    </div>
  );
}

function RentOrBuy() {
  const [texts, set] = useTexts({
    mortgageRate: '6.5',
    mortgageYears: '30',
    carrying: '1.25',
    upkeep: '1',
    appreciation: '3',
    sellingCost: '6',
    rentGrowth: '3',
    investReturn: '6',
    years: '10',
  });
  const [shown, show] = useShown<RentBuyOutcome>();
  const run = async () => {
    const form = readForm(texts, {
      price: amount,
      down: amount,
      mortgageRate: readRate,
      mortgageYears: years,
      carrying: readRate,
      upkeep: readRate,
      appreciation: readRate,
      sellingCost: readRate,
      rent: amount,
      rentGrowth: readRate,
      investReturn: readRate,
      years,
    });
    if (!form.ok) return show({ refusal: form.error });
    const f = form.value;
    const req: calc.RentBuyRequest = {
      priceCents: f.price,
      downPaymentCents: f.down,
      mortgageRateBp: f.mortgageRate,
      mortgageYears: f.mortgageYears,
      carryingBp: f.carrying,
      upkeepBp: f.upkeep,
      appreciationBp: f.appreciation,
      sellingCostBp: f.sellingCost,
      monthlyRentCents: f.rent,
      rentGrowthBp: f.rentGrowth,
      investReturnBp: f.investReturn,
      years: f.years,
    };
    await show(outcome(() => calc.rentVsBuy(req)));
  };
  return (
    <Calculator
      label="Rent or buy"
      lead="Buying a home against renting and investing the difference."
      button="Compare"
      shown={shown}
      onRun={run}
      fields={
        <>
          <Field label="Price" name="price" texts={texts} set={set} money />
          <Field label="Down payment" name="down" texts={texts} set={set} money />
          <Field label="Mortgage rate %" name="mortgageRate" texts={texts} set={set} />
          <Field label="Mortgage years" name="mortgageYears" texts={texts} set={set} />
          <Field label="Tax and insurance % a year" name="carrying" texts={texts} set={set} />
          <Field label="Upkeep % a year" name="upkeep" texts={texts} set={set} />
          <Field label="Home value change % a year" name="appreciation" texts={texts} set={set} />
          <Field label="Selling cost %" name="sellingCost" texts={texts} set={set} />
          <Field label="Rent a month" name="rent" texts={texts} set={set} money />
          <Field label="Rent change % a year" name="rentGrowth" texts={texts} set={set} />
          <Field label="Investment return % a year" name="investReturn" texts={texts} set={set} />
          <Field label="Years to compare" name="years" texts={texts} set={set} />
        </>
      }
    >
      {(o) => <WorthBars outcome={o} />}
    </Calculator>
  );
}

function CareCost() {
  const [state, setState] = useState('');
  const [kind, setKind] = useState<CareKind>('nursing_home_private');
  const [shown, show] = useShown<calc.CareCost & { state: string }>();
  const run = async () => {
    const asked = state.trim();
    await show(outcome(async () => ({ ...(await calc.careCost(asked, kind)), state: asked })));
  };
  return (
    <Calculator
      label="Care cost"
      lead="What a year of long-term care costs in a state."
      button="Look up"
      shown={shown}
      onRun={run}
      fields={
        <>
          <StateSelect value={state} onChange={setState} />
          <label>
            Kind of care
            <select name="kind" value={kind} onChange={(e) => setKind(e.currentTarget.value as CareKind)}>
              {careKinds.map((k) => (
                <option key={k.value} value={k.value}>
                  {k.label}
                </option>
              ))}
            </select>
          </label>
        </>
      }
    >
      {(c) => (
        <>
          <Facts prefix="care" rows={[['A year', 'annual', formatCents(c.annualCents)]]} />
          {c.national ? <p class="quiet care-national">There is no figure for “{c.state}”; this is the national one.</p> : null}
        </>
      )}
    </Calculator>
  );
}

function MortgageOffset() {
  const [texts, set] = useTexts({ rate: '6.5', yearsLeft: '25' });
  const [shown, show] = useShown<OffsetEffect>();
  const run = async () => {
    const form = readForm(texts, { balance: amount, rate: readRate, yearsLeft: years, offset: amount });
    if (!form.ok) return show({ refusal: form.error });
    const f = form.value;
    await show(outcome(() => planApi.mortgageOffset(f.balance, f.rate, f.yearsLeft, f.offset)));
  };
  return (
    <Calculator
      label="Mortgage offset"
      lead="What savings held against the mortgage save in interest and time."
      button="Work it out"
      shown={shown}
      onRun={run}
      fields={
        <>
          <Field label="Still owed" name="balance" texts={texts} set={set} money />
          <Field label="Interest rate %" name="rate" texts={texts} set={set} />
          <Field label="Years left" name="yearsLeft" texts={texts} set={set} />
          <Field label="Offset balance" name="offset" texts={texts} set={set} money />
        </>
      }
    >
      {(o) => (
        <Facts
          prefix="offset"
          rows={[
            ['Months without the offset', 'monthsWithout', String(o.monthsWithout)],
            ['Months with it', 'monthsWith', String(o.monthsWith)],
            ['Interest without', 'interestWithout', formatCents(o.interestWithoutCents)],
            ['Interest with', 'interestWith', formatCents(o.interestWithCents)],
            ['Interest saved', 'saved', formatCents(o.interestSavedCents)],
          ]}
        />
      )}
    </Calculator>
  );
}

export function CalculatorsScreen() {
  return (
    <div class="stack">
      <RsuVest />
      <EsppPurchase />
      <EarlyIra />
      <GivingBunching />
      <GainHarvest />
      <PremiumCredit />
      <RentOrBuy />
      <CareCost />
      <MortgageOffset />
    </div>
  );
}
