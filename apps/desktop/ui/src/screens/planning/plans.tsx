// plans.tsx: the Plans page: the summary of the viewed plan, a card per plan with its chance of
// success, new, rename, copy, move and delete, make-plan with its undo, and the comparison of up
// to three plans beside the base plan.
import { useEffect, useState } from 'preact/hooks';

import * as scenariosApi from '../../api/planning/scenarios';
import type { CompareReply, PlanCard, PlanSummary } from '../../api/planning/scenarios';
import { useNewest } from '../../components/common';
import { MedianLines } from '../../components/median_lines';
import { PlanSwitcher } from '../../components/plan_switcher';
import { IpcError } from '../../lib/ipc';
import { cardChance, p50Lines, toggleCompare } from '../../lib/planning/scenarios';
import { Refusal } from '../../components/result';
import { ExampleNotice } from '../../components/example_notice';
import { kPlanRuns } from '../../lib/planning/plan';

const kColours = ['#2f6fb0', '#c0562a', '#3c8d4f', '#7a4fb0'];

const message = (error: unknown) => (error instanceof IpcError ? error.message : String(error));

function Summary({ version }: { version: number }) {
  const [summary, setSummary] = useState<PlanSummary>();
  const [refusal, setRefusal] = useState<string>();
  const { ask } = useNewest();
  useEffect(() => {
    ask(scenariosApi.planSummary())
      .then((s) => {
        setSummary(s);
        setRefusal(undefined);
      })
      .catch((error) => setRefusal(message(error)));
  }, [version]);
  if (refusal !== undefined) return <Refusal text={refusal} quiet />;
  if (!summary) return <p class="quiet">Summing up the plan…</p>;
  return <p class={`plan-summary tone-${summary.tone}`}>{summary.sentence}</p>;
}

function Compare({ reply }: { reply: CompareReply }) {
  const lines = p50Lines(reply.columns);
  return (
    <section class="card" aria-label="Comparison">
      <h2>Comparison</h2>
      <div class="compare-columns">
        {reply.columns.map((column, i) => (
          <div class="compare-column" key={i}>
            <h3 style={{ color: kColours[i % kColours.length] }}>{column.name}</h3>
            <p class="num">{Math.round((column.result.successRate ?? 0) * 100)}% chance of success</p>
            <ul class="compare-lines">
              {column.descriptions.map((line, j) => (
                <li key={j}>{line}</li>
              ))}
            </ul>
          </div>
        ))}
      </div>
      <MedianLines lines={lines} colours={kColours} label="Median balances of each plan" />
    </section>
  );
}

function Card(props: {
  card: PlanCard;
  first: boolean;
  last: boolean;
  chosen: boolean;
  act: (work: () => Promise<unknown>) => void;
  choose: () => void;
}) {
  const { card } = props;
  const [renaming, setRenaming] = useState<string>();
  const id = card.id;
  return (
    <li class={`plan-card${card.viewing ? ' viewing' : ''}`} data-plan={id ?? 'base'}>
      <h3>{card.name}</h3>
      <p class="num plan-chance">{cardChance(card)}</p>
      {card.updated ? <p class="quiet">Changed {card.updated}</p> : null}
      {card.viewing ? (
        <p class="quiet">Viewing</p>
      ) : (
        <button type="button" onClick={() => props.act(() => scenariosApi.setActivePlan(id))}>
          View
        </button>
      )}
      {id === null ? null : (
        <div class="form-row">
          <label>
            <input type="checkbox" name="compare" checked={props.chosen} onChange={props.choose} /> Compare
          </label>
          {renaming === undefined ? (
            <button type="button" onClick={() => setRenaming(card.name)}>
              Rename
            </button>
          ) : (
            <>
              <input name="rename" value={renaming} onInput={(e) => setRenaming(e.currentTarget.value)} />
              <button
                type="button"
                onClick={() => {
                  props.act(() => scenariosApi.renameScenario(id, renaming));
                  setRenaming(undefined);
                }}
              >
                Save name
              </button>
            </>
          )}
          <button type="button" onClick={() => props.act(() => scenariosApi.duplicateScenario(id))}>
            Copy
          </button>
          <button type="button" disabled={props.first} onClick={() => props.act(() => scenariosApi.moveScenario(id, -1))}>
            Move up
          </button>
          <button type="button" disabled={props.last} onClick={() => props.act(() => scenariosApi.moveScenario(id, 1))}>
            Move down
          </button>
          <button type="button" onClick={() => props.act(() => scenariosApi.makePlan(id))}>
            Make this the plan
          </button>
          <button type="button" onClick={() => props.act(() => scenariosApi.deleteScenario(id))}>
            Delete
          </button>
        </div>
      )}
    </li>
  );
}

// The base plan's household and holdings as a file for another computer.
function PlanFile({ done }: { done: () => void }) {
  const [said, setSaid] = useState<string>();
  const [refusal, setRefusal] = useState<string>();
  const save = async () => {
    try {
      const text = await scenariosApi.exportPlanFile();
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
      link.download = 'marlow-plan.json';
      link.click();
      URL.revokeObjectURL(link.href);
      setSaid('The plan file is downloaded.');
      setRefusal(undefined);
    } catch (error) {
      setRefusal(message(error));
    }
  };
  const open = async (file: File | undefined) => {
    if (!file) return;
    try {
      const imported = await scenariosApi.importPlanFile(await file.text());
      setSaid(`Imported ${imported.people} people and ${imported.holdings} holdings into the base plan.`);
      setRefusal(undefined);
      done();
    } catch (error) {
      setRefusal(message(error));
    }
  };
  return (
    <section class="card" aria-label="Plan file">
      <h2>Plan file</h2>
      <p class="quiet">The file holds the base plan and the holdings, whichever plan is viewed; importing one replaces the base plan.</p>
      <div class="form-row">
        <button type="button" onClick={() => void save()}>
          Export the plan file
        </button>
        <label>
          Import a plan file
          <input type="file" name="planFile" accept=".json,application/json" onChange={(e) => void open(e.currentTarget.files?.[0])} />
        </label>
      </div>
      {said === undefined ? null : <p class="quiet plan-file-said">{said}</p>}
      <Refusal text={refusal} quiet />
    </section>
  );
}

export function PlansScreen() {
  const [version, setVersion] = useState(0);
  const [cards, setCards] = useState<PlanCard[]>();
  const [undo, setUndo] = useState<string | null>(null);
  const [refusal, setRefusal] = useState<string>();
  const [name, setName] = useState('');
  const [chosen, setChosen] = useState<number[]>([]);
  const [compared, setCompared] = useState<CompareReply>();
  const listed = useNewest();
  const comparison = useNewest();
  useEffect(() => {
    listed
      .ask(Promise.all([scenariosApi.planCards(kPlanRuns), scenariosApi.undoablePlan()]))
      .then(([list, undoable]) => {
        setCards(list);
        setUndo(undoable);
      })
      .catch((error) => setRefusal(message(error)));
  }, [version]);
  const refresh = () => setVersion((v) => v + 1);
  const act = (work: () => Promise<unknown>) => {
    work()
      .then(() => {
        setRefusal(undefined);
        refresh();
      })
      .catch((error) => setRefusal(message(error)));
  };
  const entries = (cards ?? []).filter((c) => c.id !== null);
  return (
    <div class="stack">
      <ExampleNotice onPlanned={refresh} />
      <section class="card" aria-label="Plans">
        <h2>Plans</h2>
        <PlanSwitcher version={version} onChange={refresh} />
        <Summary version={version} />
        {undo === null ? null : (
          <div class="undo-bar">
            <span>{undo} is now the plan.</span>{' '}
            <span class="quiet">Undoing puts back the base plan from before, and drops base edits made since.</span>{' '}
            <button type="button" onClick={() => act(() => scenariosApi.undoMakePlan())}>
              Undo
            </button>
          </div>
        )}
        <div class="form-row">
          <label>
            New plan
            <input name="newPlan" value={name} maxLength={200} onInput={(e) => setName(e.currentTarget.value)} />
          </label>
          <button
            type="button"
            onClick={() =>
              act(async () => {
                await scenariosApi.newPlan(name);
                setName('');
              })
            }
          >
            Make plan
          </button>
        </div>
        <Refusal text={refusal} quiet />
        {!cards ? (
          <p class="quiet">Simulating every plan…</p>
        ) : (
          <ul class="plan-cards">
            {cards.map((card, i) => (
              <Card
                key={card.id ?? 'base'}
                card={card}
                first={i <= 1}
                last={i === cards.length - 1}
                chosen={card.id !== null && chosen.includes(card.id)}
                act={act}
                choose={() => card.id !== null && setChosen((c) => toggleCompare(c, card.id as number))}
              />
            ))}
          </ul>
        )}
        {entries.length === 0 ? null : (
          <button
            type="button"
            disabled={chosen.length === 0}
            onClick={() =>
              comparison
                .ask(scenariosApi.compareScenarios(chosen, kPlanRuns))
                .then((reply) => {
                  setCompared(reply);
                  setRefusal(undefined);
                })
                .catch((error) => setRefusal(message(error)))
            }
          >
            Compare with the base plan
          </button>
        )}
      </section>
      {compared ? <Compare reply={compared} /> : null}
      <PlanFile done={refresh} />
    </div>
  );
}
