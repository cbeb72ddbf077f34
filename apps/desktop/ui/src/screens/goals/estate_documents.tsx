// estate_documents.tsx: the checklist of estate documents (kind, whose, status, reviewed month,
// where kept, contact, note) and one will plan per person, saved as one record. The program
// cleans and checks it and answers what it stored; its refusal is shown as it comes. Every text
// the person typed is shown as text.
import { useEffect, useState } from 'preact/hooks';

import * as estateApi from '../../api/goals/estate';
import type { EstateDoc, EstateDocs, WillPlan } from '../../api/goals/estate';
import { attempt, Loading, useLoad } from '../../components/common';

const kinds = ['Will', 'Revocable trust', 'Power of attorney', 'Health care directive', 'Beneficiary forms', 'Life insurance policy', 'Deed'];
const statuses = ['have', 'update', 'missing', 'na'];

const emptyDoc = (): EstateDoc => ({ kind: '', person: '', status: '', reviewed: '', kept: '', contact: '', note: '' });
const emptyWill = (): WillPlan => ({ person: '', executor: '', backupExecutor: '', guardian: '', backupGuardian: '', gifts: '', rest: '', wishes: '' });

const docFields: [keyof EstateDoc, string, number][] = [
  ['kind', 'Kind', 18],
  ['person', 'Whose', 10],
  ['status', 'Status', 8],
  ['reviewed', 'Reviewed', 8],
  ['kept', 'Where kept', 14],
  ['contact', 'Contact', 12],
  ['note', 'Note', 18],
];

const willFields: [keyof WillPlan, string][] = [
  ['person', 'Whose will'],
  ['executor', 'Executor'],
  ['backupExecutor', 'Backup executor'],
  ['guardian', 'Guardian'],
  ['backupGuardian', 'Backup guardian'],
  ['gifts', 'Specific gifts'],
  ['rest', 'The rest of the estate'],
  ['wishes', 'Other wishes'],
];

export function EstateDocumentsScreen() {
  const [stored] = useLoad(() => estateApi.estateDocuments(), []);
  const [docs, setDocs] = useState<EstateDocs>();
  const [saved, setSaved] = useState(false);
  useEffect(() => {
    if (stored) setDocs(stored);
  }, [stored]);
  if (docs === undefined) return <Loading />;
  const change = (next: EstateDocs) => {
    setDocs(next);
    setSaved(false);
  };
  const setDoc = (i: number, key: keyof EstateDoc, value: string) =>
    change({ ...docs, docs: docs.docs.map((d, j) => (j === i ? { ...d, [key]: value } : d)) });
  const setWill = (i: number, key: keyof WillPlan, value: string) =>
    change({ ...docs, wills: docs.wills.map((w, j) => (j === i ? { ...w, [key]: value } : w)) });
  const save = async (event: Event) => {
    event.preventDefault();
    const answer = await attempt(estateApi.saveEstateDocuments(docs));
    if (answer) {
      setDocs(answer);
      setSaved(true);
    }
  };
  return (
    <form class="stack estate-documents" aria-label="Estate documents" onSubmit={save}>
      <datalist id="document-kinds">
        {kinds.map((k) => (
          <option key={k} value={k} />
        ))}
      </datalist>
      <datalist id="document-statuses">
        {statuses.map((s) => (
          <option key={s} value={s} />
        ))}
      </datalist>
      <section class="card" aria-label="Documents">
        <h2>Documents</h2>
        {docs.docs.map((d, i) => (
          <div class="form-row estate-doc" key={i} data-doc={i}>
            {docFields.map(([key, label, size]) => (
              <label key={key}>
                {label}
                <input
                  name={`doc-${i}-${key}`}
                  size={size}
                  list={key === 'kind' ? 'document-kinds' : key === 'status' ? 'document-statuses' : undefined}
                  value={d[key]}
                  onInput={(e) => setDoc(i, key, e.currentTarget.value)}
                />
              </label>
            ))}
            <button type="button" onClick={() => change({ ...docs, docs: docs.docs.filter((_, j) => j !== i) })}>
              Remove
            </button>
          </div>
        ))}
        <button type="button" onClick={() => change({ ...docs, docs: [...docs.docs, emptyDoc()] })}>
          Add a document
        </button>
      </section>
      <section class="card" aria-label="Will plans">
        <h2>Will plans</h2>
        {docs.wills.map((w, i) => (
          <fieldset class="will-plan" key={i}>
            {willFields.map(([key, label]) => (
              <label key={key}>
                {label}
                <input name={`will-${i}-${key}`} value={w[key]} onInput={(e) => setWill(i, key, e.currentTarget.value)} />
              </label>
            ))}
            <button type="button" onClick={() => change({ ...docs, wills: docs.wills.filter((_, j) => j !== i) })}>
              Remove
            </button>
          </fieldset>
        ))}
        <button type="button" onClick={() => change({ ...docs, wills: [...docs.wills, emptyWill()] })}>
          Add a will plan
        </button>
      </section>
      <div class="form-row">
        <button type="submit">Save documents</button>
        {saved ? <span class="saved">Saved.</span> : null}
      </div>
    </form>
  );
}
