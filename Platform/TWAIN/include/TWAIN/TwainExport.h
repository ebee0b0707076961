/*
 * Keeps marked functions exported when a build hides symbols by default.
 */
#pragma once

#define KD_TWAIN_EXPORT __attribute__((visibility("default")))
