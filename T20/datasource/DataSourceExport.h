// What the data source module shows to the processes that load it: DS_Entry, the panel-key
// status and the lock functions. Everything else stays hidden.
#pragma once

#define KD_DS_EXPORT __attribute__((visibility("default")))
