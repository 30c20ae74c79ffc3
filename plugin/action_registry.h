// The library's actions by index, in the host's toolbox order.
#pragma once

#include "common/action_descriptors.h"

class ActionItem;

// The action of that index with every setting at its default (no global
// parameters); null for an index outside 0 to 6 or when allocation fails.
ActionItem* createRegisteredAction(int index);
