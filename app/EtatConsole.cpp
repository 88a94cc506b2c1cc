#include "app/EtatConsole.h"

bool RedemarrageActif = false;
