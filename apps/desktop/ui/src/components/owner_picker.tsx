// owner_picker.tsx: who owns an account, a line or a split part: a person of the household, by
// name, or Joint. Names are shown as text.
import type { OwnerChoice } from '../api/household/household';

export function OwnerPicker(props: {
  label: string;
  choices: OwnerChoice[];
  value: string | null;
  // A line or part may follow the level above instead of naming its own owner.
  follows?: string;
  pick: (owner: string | null) => void;
}) {
  const known = props.value === null || props.choices.some((c) => c.id === props.value);
  return (
    <select
      aria-label={props.label}
      value={props.value ?? ''}
      onChange={(e) => props.pick(e.currentTarget.value === '' ? null : e.currentTarget.value)}
    >
      {props.follows !== undefined ? <option value="">{props.follows}</option> : null}
      {props.choices.map((c) => (
        <option key={c.id} value={c.id}>
          {c.label}
        </option>
      ))}
      {known ? null : <option value={props.value ?? ''}>Joint</option>}
    </select>
  );
}
