#pragma once

// The restart switch: a copy of the state of the "Redémarrer service si arrêté" check box, read by the
// restart decision of every server monitor. False until start-up turns it on.
extern bool RedemarrageActif;
