// The program's error tone: 220 Hz for 200 ms, sounded before nearly every
// error and notice box. It goes to the terminal of the running application
// (the headless terminal of a test records it); without one it is silent.
#pragma once

void ErrorBeep();
