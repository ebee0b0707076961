// Marks what the data source module shows to its loaders; everything else stays hidden.
#pragma once

#define KD_CAP_EXPORT __attribute__((visibility("default")))
