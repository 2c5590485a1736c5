// Makes the program's windows the place where every running job asks the user: the processor's, the copier's, the
// player's and the region spotter's prompts. Called once at the application's start, before any job runs.

#pragma once

void installMediaProcessorsUIPrompts();
