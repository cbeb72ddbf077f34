// family_timeline.tsx: the household's milestones grouped by year, adults apart from children.
// Names and labels are shown as text.
import * as estateApi from '../../api/goals/estate';
import type { LifeEvent } from '../../api/goals/estate';
import { Loading, useLoad } from '../../components/common';
import { byYear } from '../../lib/goals/estate';

function Events({ events, kind }: { events: LifeEvent[]; kind: string }) {
  if (events.length === 0) return null;
  return (
    <ul class={`milestones ${kind}`}>
      {events.map((e, i) => (
        <li key={i} class="milestone" data-key={e.key}>
          <span class="who">{e.who}</span>: <span class="label">{e.label}</span> <span class="quiet">(age {e.age}{e.date ? `, ${e.date}` : ''})</span>
        </li>
      ))}
    </ul>
  );
}

export function FamilyTimelineScreen() {
  const [events] = useLoad(() => estateApi.familyTimeline(), []);
  if (events === undefined) return <Loading />;
  const years = byYear(events);
  return (
    <section class="card timeline" aria-label="Family timeline">
      {years.length === 0 ? <p class="quiet">No milestones ahead.</p> : null}
      {years.map((y) => (
        <div key={y.year} class="timeline-year">
          <h2>{y.year}</h2>
          <Events events={y.adults} kind="adults" />
          <Events events={y.children} kind="children" />
        </div>
      ))}
    </section>
  );
}
