// Writes the memory model's expected values, computed by the ts-fsrs library
// (the version package.json pins), to standard output:
//   npm install && npm run fixture
// The C++ tests read the result (tests/memory/fsrs_reference.txt) and never need node.
//
// Lines:
//   sequence <name> [w0 .. w20]        a word's reviews follow, from its first one
//                                      (with these weights instead of the defaults)
//   review <elapsed|first> <grade> <stability> <difficulty> <interval at retention 0.9>
//   interval <retention> <max_interval> <stability> <days>
//   retrievability <elapsed> <stability> <probability>
import { fsrs, generatorParameters } from "ts-fsrs";
import { readFileSync } from "node:fs";

const pinned = JSON.parse(readFileSync(new URL("./node_modules/ts-fsrs/package.json", import.meta.url))).version;
const scheduler = (retention = 0.9, maximum = 36500, w = undefined) =>
  fsrs(generatorParameters({ request_retention: retention, maximum_interval: maximum, enable_fuzz: false,
                             enable_short_term: true, w }));
const standard = scheduler();
const out = [];
out.push(`# Expected values of the FSRS-6 memory model with its default weights,`);
out.push(`# computed by ts-fsrs ${pinned} (short-term stability on, no fuzz).`);
out.push(`# Made by tools/fsrs-oracle/make-fixture.mjs; do not edit by hand.`);

// One word's reviews: [elapsed days, grade] after a first grade.
function sequence(name, first, steps, w = undefined) {
  const model = w ? scheduler(0.9, 36500, w) : standard;
  out.push(w ? `sequence ${name} ${model.parameters.w.join(" ")}` : `sequence ${name}`);
  let state = model.next_state(null, 0, first);
  out.push(`review first ${first} ${state.stability} ${state.difficulty} ${model.next_interval(state.stability, 0)}`);
  for (const [t, g] of steps) {
    state = model.next_state(state, t, g);
    out.push(`review ${t} ${g} ${state.stability} ${state.difficulty} ${model.next_interval(state.stability, t)}`);
  }
}

// A small seeded generator (mulberry32), so the fixture is the same at every run.
function random(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Every first grade, then every grade the next day and after a week.
for (let first = 1; first <= 4; ++first) {
  for (let g = 1; g <= 4; ++g) {
    sequence(`first-${first}-then-${g}`, first, [[1, g], [7, g]]);
  }
}
// Same-day reviews: several grades on the day of the first review and on a later day.
for (let g = 1; g <= 4; ++g) sequence(`same-day-${g}`, 3, [[0, g], [0, g], [0, g], [3, 3], [0, g], [0, 1]]);
sequence("same-day-mixed", 1, [[0, 1], [0, 2], [0, 3], [0, 4], [1, 3], [0, 1], [0, 3]]);
// Lapses after a word had become stable, early, on time and late.
sequence("lapse-on-time", 3, [[3, 3], [10, 3], [30, 3], [80, 1], [1, 3], [5, 3]]);
sequence("lapse-late", 4, [[15, 3], [60, 4], [400, 1], [0, 3], [2, 3]]);
sequence("lapse-early", 3, [[2, 3], [8, 3], [1, 1], [1, 1], [1, 1], [2, 2]]);
// Long gaps: years between reviews, and the stability reaching its ceiling.
sequence("years", 3, [[365, 3], [1200, 3], [3650, 2], [10000, 3], [20000, 1]]);
sequence("ceiling", 4, [[30, 4], [300, 4], [3000, 4], [30000, 4], [36500, 4], [36500, 4]]);
// Difficulty at its bounds: Again over and over, Easy over and over.
sequence("hardest", 1, Array.from({ length: 12 }, (_, i) => [i + 1, 1]));
sequence("easiest", 4, Array.from({ length: 12 }, (_, i) => [i + 1, 4]));
sequence("hard-only", 2, Array.from({ length: 8 }, (_, i) => [2 * i + 1, 2]));
// Weights of a learner's own (within the bounds the library accepts): a first stability
// below its floor of 0.1, a steeper forgetting curve (FSRS-5's decay), stronger short-term effects.
const own = [0.05, 0.6, 2.0, 12.0, 5.5, 1.1, 2.2, 0.05, 1.5, 0.3, 1.2, 2.0, 0.1, 0.4, 1.2, 0.4, 2.5, 0.9, 0.3, 0.3, 0.5];
for (let first = 1; first <= 4; ++first) {
  sequence(`own-weights-${first}`, first, [[0, 3], [0, 1], [1, 3], [4, 2], [0, 4], [12, 1], [3, 3], [40, 4], [900, 3]], own);
}

// Irregular histories: the learner comes back at some multiple of the interval, now and then twice a day.
const next = random(20261213);
const lateness = [0, 0.2, 0.5, 1, 1, 1, 1.3, 2, 5, 20];
for (let n = 0; n < 24; ++n) {
  const first = 1 + Math.floor(next() * 4);
  let state = standard.next_state(null, 0, first);
  const steps = [];
  for (let i = 0; i < 15; ++i) {
    const planned = standard.next_interval(state.stability, 0);
    const t = Math.round(planned * lateness[Math.floor(next() * lateness.length)]);
    const g = 1 + Math.floor(next() * 4);
    steps.push([t, g]);
    state = standard.next_state(state, t, g);
  }
  sequence(`irregular-${n}`, first, steps);
}

// Intervals over stabilities from the least to beyond the ceiling, for three retentions and two ceilings.
const stabilities = [0.001, 0.01, 0.1, 0.212, 0.5, 0.7, 1, 1.2931, 1.5, 2.3065, 2.5, 3, 3.5, 4.4999, 5.5, 8.2956, 10,
                     17.3, 42, 99.5, 100, 365.25, 1000, 4321.7, 9999, 36500, 40000, 1e6];
for (const retention of [0.8, 0.9, 0.97]) {
  for (const maximum of [36500, 365]) {
    const s = scheduler(retention, maximum);
    for (const stability of stabilities) {
      out.push(`interval ${retention} ${maximum} ${stability} ${s.next_interval(stability, 0)}`);
    }
  }
}

// The forgetting curve: at the stability it is 0.9; fractional days as well as whole ones.
for (const stability of [0.001, 0.1, 1, 2.3065, 10, 100, 36500]) {
  for (const t of [0, 0.25, 1, 2, 7, 30, 365, 3650, 36500]) {
    out.push(`retrievability ${t} ${stability} ${standard.forgetting_curve(t, stability)}`);
  }
  out.push(`retrievability ${stability} ${stability} ${standard.forgetting_curve(stability, stability)}`);
}

console.log(out.join("\n"));
