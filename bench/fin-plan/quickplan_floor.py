#!/usr/bin/python3
"""The quick plan's floor: the bench household's trial as a vectorised NumPy model, one array
element per trial and one Python step per year, beside the engine's own single-thread CPU per
trial (BM_QuickPlanTrials/5000 of bench_fin_plan, when its path is given).

The model does what one trial of the engine does for this household: required distributions,
wages and contributions, Social Security, payroll tax, Medicare premiums on the income of two
years before, the federal income tax (brackets, gains, the senior deduction, NIIT, AMT), the
California tax, the withdrawal solver (cash, taxable, traditional, Roth; up to 12 passes while
any trial moves), growth, and the summaries (success rate, final percentiles, yearly bands).
Its random source differs, so its success rate is only comparable within sampling error.

Usage: quickplan_floor.py [path/to/bench_fin_plan]. Prints figures; never fails a run.
"""
import json
import os
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "components", "fin-plan", "data")
TRIALS = 5000
SEED = 7


def tables():
    with open(os.path.join(DATA, "federal-2026.json")) as f:
        fed = json.load(f)
    with open(os.path.join(DATA, "states-2026.json")) as f:
        ca = json.load(f)["states"]["CA"]
    return fed, ca


def bracket_tax(table, bottom, top):
    """Tax between `bottom` and `top` (arrays of cents) on a table of [from, rate] rows."""
    total = np.zeros_like(top)
    for i, (start, rate) in enumerate(table):
        lo = np.maximum(start, bottom)
        hi = np.minimum(top, table[i + 1][0]) if i + 1 < len(table) else top
        total += rate * np.maximum(hi - lo, 0.0)
    return np.rint(total)


def marginal(table, income):
    rate = np.full_like(income, table[0][1])
    for start, r in table[1:]:
        rate = np.where(income >= start, r, rate)
    return rate


class Household:
    """The bench's household: two people born 1981 and 1983 (June), filing jointly in
    California, wages to 2043 and 2045, Social Security at 67, the standard order, to 95."""

    births = (1981, 1983)
    wages = ((14000000, 2043), (9000000, 2045))
    benefits = (3600000, 2800000)
    start = 2026
    horizon = 95
    cash, taxable, gain_share, traditional, roth = 3000000, 25000000, 0.3, 45000000, 8000000
    spending = 11000000


RMD = [27.4, 26.5, 25.5, 24.6, 23.7, 22.9, 22.0, 21.1, 20.2, 19.4, 18.5, 17.7, 16.8, 16.0, 15.2,
       14.4, 13.7, 12.9, 12.2, 11.5, 10.8, 10.1, 9.5, 8.9, 8.4, 7.8, 7.3, 6.8, 6.4, 6.0, 5.6, 5.2]
MEDICARE_JOINT = [(21800000, 28410, 1450), (27400000, 40580, 3750), (34200000, 52750, 6040),
                  (41000000, 64920, 8330), (74999999, 68990, 9100)]


def run(trials, mean=0.04, volatility=0.11, seed=SEED):
    fed, ca = tables()
    h = Household
    years = h.horizon - (h.start - h.births[0]) + 1
    rng = np.random.default_rng(seed)
    returns = np.maximum(mean + volatility * rng.standard_normal((years, trials)), -0.95)

    brackets = fed["brackets"]["married_joint"]
    ltcg = fed["ltcg"]["married_joint"]
    fica = fed["fica"]
    std = fed["standard_deduction"]["married_joint"]
    aged_extra = fed["aged_extra_deduction"]["married_joint"]
    ca_brackets = ca["joint_brackets"]

    cash = np.full(trials, float(h.cash))
    taxable = np.full(trials, float(h.taxable))
    traditional = np.full(trials, float(h.traditional))
    roth = np.full(trials, float(h.roth))
    alive = np.ones(trials, dtype=bool)
    balances = np.zeros((years, trials))
    agi_history = []
    first_income = np.zeros(trials)

    for i in range(years):
        y = h.start + i
        ages = [y - b for b in h.births]
        age = ages[0]
        # Required distribution (person 0 holds the whole traditional pot; starts at 75).
        rmd = np.zeros(trials)
        if age >= 75:
            rmd = np.clip(np.rint(traditional / RMD[min(age - 72, len(RMD) - 1)]), 0,
                          np.maximum(traditional, 0))
        traditional = traditional - rmd
        wages = [a if y <= last else 0 for a, last in h.wages]
        income = float(sum(wages))
        pretax = float(sum(w // 10 for w in wages))
        match = float(sum(w // 25 for w in wages))
        benefits = 0.0
        for b, birth, a in zip(h.benefits, h.births, ages):
            if a >= 67:
                benefits += np.rint((0.5 if a == 67 and y > h.start else 1.0) * b)
        payroll = sum(np.rint(fica["medicare_rate"] * w) +
                      np.rint(fica["ss_rate"] * min(fica["ss_wage_base"], w)) for w in wages)
        payroll += np.rint(fica["addl_medicare_rate"] *
                           max(0, income - fica["addl_medicare_threshold"]["married_joint"]))
        aged = sum(1 for a in ages if a > 64)
        base_income = np.maximum(income + rmd - pretax, 0)

        medicare = np.zeros(trials)
        if aged > 0:
            if i == 0:
                magi = base_income + np.rint(0.85 * benefits)
            elif i == 1:
                magi = first_income
            else:
                magi = agi_history[i - 2]
            premium = np.full(trials, 290268.0)
            for above, part_b, part_d in MEDICARE_JOINT:
                premium = np.where(magi > above, 12 * (part_b + part_d) + 46788, premium)
            medicare = aged * premium
        spending = h.spending + medicare

        def ss_taxable(other):
            if benefits < 1:
                return np.zeros_like(other)
            half = np.rint(0.5 * benefits)
            prov = half + np.maximum(other, 0)
            mid = np.minimum(half, np.rint(0.5 * (prov - 3200000)))
            high = np.minimum(np.rint(0.85 * benefits),
                              np.rint(0.85 * (prov - 4400000)) + min(600000, half))
            return np.where(prov <= 3200000, 0, np.where(prov <= 4400000, mid, high))

        def tax(ordinary, gains):
            s = ss_taxable(ordinary + gains)
            o = ordinary + s
            agi = np.maximum(o + gains, 0)
            deduction = std + aged_extra * min(aged, 2)
            if y < 2029:
                per = np.maximum(600000 - np.rint(0.06 * np.maximum(agi - 15000000, 0)), 0)
                deduction = deduction + per * min(aged, 2)
            tx = np.maximum(agi - deduction, 0)
            ot = np.maximum(o - deduction, 0)
            gp = np.minimum(np.maximum(tx - ot, 0), gains)
            ord_tax = bracket_tax(brackets, 0, ot)
            gains_tax = bracket_tax(ltcg, ot, ot + gp)
            niit = np.rint(0.038 * np.minimum(np.maximum(agi - 25000000, 0), gains))
            rate = marginal(brackets, ot)
            amti = deduction + tx
            exemption = np.maximum(14020000 - np.rint(np.maximum(amti - 100000000, 0) * 0.5), 0)
            base = np.maximum(amti - exemption, 0)
            gib = np.minimum(base, gains)
            ob = base - gib
            tentative = (np.rint(0.28 * np.maximum(ob - 24450000, 0)) +
                         bracket_tax(ltcg, ob, ob + gib) + np.rint(0.26 * np.minimum(24450000, ob)))
            amt = np.maximum(tentative - (ord_tax + gains_tax), 0)
            state_income = np.maximum(agi - s, 0)
            state = bracket_tax(ca_brackets, 0, state_income - ca["std_joint"])
            older = sum(1 for a in ages if a >= 65)
            state = np.maximum(np.maximum(state - ca["credit_joint"], 0) -
                               older * ca["aged_credit"], 0)
            return ord_tax + gains_tax + niit + amt + state, s, rate

        ordinary0 = base_income
        tax0, ss_tax, _ = tax(ordinary0, np.zeros(trials))
        need = tax0 + payroll + spending + pretax - (benefits + income + rmd)
        ordinary = ordinary0.copy()
        gains = np.zeros(trials)
        withdrawn = np.zeros(trials)
        penalty = np.zeros(trials)
        tx = tax0.copy()
        surplus = need < 1
        taxable = np.where(surplus, taxable - need, taxable)
        active = ~surplus
        estimate = need.copy()
        solved = (cash.copy(), taxable.copy(), traditional.copy(), roth.copy())
        for _ in range(12):
            if not active.any():
                break
            c, t, tr, r = cash.copy(), taxable.copy(), traditional.copy(), roth.copy()
            remaining = estimate.copy()
            got = np.clip(np.minimum(np.maximum(c, 0), remaining), 0, None)
            c -= got
            w = got
            remaining -= got
            got = np.clip(np.minimum(np.maximum(t, 0), remaining), 0, None)
            t -= got
            g = np.rint(h.gain_share * got)
            w = w + got
            remaining -= got
            got = np.clip(np.minimum(np.maximum(tr, 0), remaining), 0, None)
            tr -= got
            o = ordinary0 + got
            w = w + got
            remaining -= got
            got = np.clip(np.minimum(np.maximum(r, 0), remaining), 0, None)
            r -= got
            w = w + got
            pen = np.rint(0.1 * np.maximum(o - ordinary0, 0)) if age < 60 else np.zeros(trials)
            txp, s, _ = tax(o, g)
            nxt = txp + pen + need - tax0
            for arr, new in ((ordinary, o), (gains, g), (withdrawn, w), (penalty, pen), (tx, txp),
                             (ss_tax, s)):
                arr[active] = new[active]
            for arr, new in zip(solved, (c, t, tr, r)):
                arr[active] = new[active]
            done = np.abs(nxt - estimate) < 101
            estimate = np.where(active & ~done, nxt, estimate)
            active = active & ~done
        cash, taxable, traditional, roth = (np.where(surplus, p, s)
                                            for p, s in zip((cash, taxable, traditional, roth),
                                                            solved))
        shortfall = np.where(surplus, 0, tx + penalty + spending + payroll + pretax - benefits -
                             income - rmd - withdrawn)

        agi = ordinary + gains + ss_tax
        agi_history.append(agi)
        if i == 0:
            first_income = np.maximum(ordinary, 0) + gains
        grow = 1 + returns[i]
        taxable = np.rint(grow * taxable)
        traditional = np.rint(grow * (traditional + pretax + match))
        roth = np.rint(grow * roth)
        alive &= shortfall < 101
        balances[i] = np.where(alive, cash + taxable + traditional + roth, 0)

    finals = balances[-1]
    bands = np.percentile(balances, [10, 50, 90], axis=1, method="closest_observation")
    p10, p50, p90 = np.percentile(finals, [10, 50, 90], method="closest_observation")
    return {"success": float(alive.mean()), "p50": float(p50), "bands": bands.shape[1],
            "p10": float(p10), "p90": float(p90)}


def engine_cpu_us(binary):
    """The engine's single-thread CPU per trial and its success rate, from its own bench."""
    out = subprocess.run([binary, "--benchmark_filter=BM_QuickPlanTrials/5000",
                          "--benchmark_format=json", "--benchmark_repetitions=5"],
                         capture_output=True, text=True, check=False)
    if out.returncode != 0:
        return None
    runs = [b for b in json.loads(out.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    cpu = sorted(b["cpu_time"] * {"ms": 1e3, "us": 1.0, "ns": 1e-3}[b["time_unit"]] for b in runs)
    return cpu[len(cpu) // 2] / 5000, runs[0].get("success_rate")


def main():
    os.environ.pop("OPENBLAS_CORETYPE", None)
    os.environ.pop("OPENBLAS_L2_SIZE", None)
    run(200)  # warm the imports and the tables
    cpu = []
    result = None
    for _ in range(5):
        start = time.process_time()
        result = run(TRIALS)
        cpu.append((time.process_time() - start) * 1e6 / TRIALS)
    cpu.sort()
    floor = cpu[len(cpu) // 2]
    print(f"numpy floor: {floor:.2f} us CPU per trial ({TRIALS} trials, median of 5; "
          f"success {result['success']:.3f}, final p50 {result['p50'] / 100:.0f})")
    if len(sys.argv) > 1 and os.access(sys.argv[1], os.X_OK):
        engine = engine_cpu_us(sys.argv[1])
        if engine is None:
            print("engine: bench did not run")
            return
        us, success = engine
        extra = f", success {success:.3f}" if success is not None else ""
        print(f"engine:      {us:.2f} us CPU per trial (one thread, median of 5{extra})")
        print(f"engine / floor: {us / floor:.2f}x (goal at most 2x)")


if __name__ == "__main__":
    main()
