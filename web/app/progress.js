// "Process" and the progress bar: a pass over the area with the slider's N (or the method's K),
// the bar at the core's count (it fills once a pass and wraps round, as the window's does), and
// the result view redrawn.
import {$, zonal} from './page.js';
import {keep} from './methods.js';
import {showResult, zone} from './views.js';

const progress = $('progress');

let passZone = null; // N of the last pass since the picture was loaded

export function lastPassZone() {
  return passZone;
}

export function forgetPass() {
  passZone = null;
}

$('process').addEventListener('click', () => {
  progress.value = zonal.process(zone(), keep());
  passZone = zone();
  showResult();
});
