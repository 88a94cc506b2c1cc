/*
 * Holds the one definition of the flag its header declares extern.
 */
#include "watch/EtatConsole.h"

bool RedemarrageActif = false;
