// The ray-fan command: a row of rays across the pupil in the y or the x section, from the
// current object point, listed with their aberrations against the reference ray.
#pragma once

// Command 718: direction (0 y, 1 x), mode (0 short, 1 aberrations, 2 with intercepts), rays
// (0: the lens's FANR), first pupil value (may be omitted), last, fixed pupil fraction.
int cmd_trace_ray_fan();
// The rays such a fan traces for a count of `rays` from the lens's FANR: a count of 0 takes
// FANR, or, for an x fan (direction 1) that starts on the axis (its first value omitted or 0),
// half of FANR made odd; at least 1.
int fan_ray_count(int direction, bool starts_on_axis, int rays, int fan_rays);
void install_ray_fan();
