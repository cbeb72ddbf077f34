// newest.ts: the program answers reads in parallel, so two asks of one thing can answer out of
// order. A slot hands on the answer of its newest ask only, and none once it is closed (its
// screen went away): an older answer that arrives late never replaces a newer one.

// Settles as `work` does while it is the slot's newest ask; a dropped ask never settles, so
// nothing that waits on it runs.
export type Ask = <T>(work: Promise<T>) => Promise<T>;

export type Slot = {
  ask: Ask;
  // Calls `take` or `refuse` with the answer only while it is the newest ask; the promise
  // resolves once `work` settled, taken or dropped, for a caller that must go on either way.
  answer: <T>(work: Promise<T>, take: (value: T) => void, refuse: (error: unknown) => void) => Promise<void>;
  // Drops the answers still out, as a newer ask would.
  drop: () => void;
  // Drops them and every later one.
  close: () => void;
};

export function newestOnly(): Slot {
  let newest = 0;
  let open = true;
  const answer: Slot['answer'] = (work, take, refuse) => {
    const ticket = ++newest;
    const live = () => open && ticket === newest;
    return work.then(
      (value) => {
        if (live()) take(value);
      },
      (error: unknown) => {
        if (live()) refuse(error);
      },
    );
  };
  return {
    answer,
    ask: (work) => new Promise((resolve, reject) => void answer(work, resolve, reject)),
    drop: () => {
      ++newest;
    },
    close: () => {
      open = false;
    },
  };
}
