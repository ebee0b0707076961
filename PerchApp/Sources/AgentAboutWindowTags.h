// The content views of the agent's version window.
#pragma once

#include "kd/ViewTag.h"

enum class AgentAboutWindowTag : int {
    Icon = 600,
    Name = 601,
    Version = 602,
    Rights = 603,
};
