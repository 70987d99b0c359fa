#pragma once

#include <functional>
#include <vector>

// How long work takes, in seconds of the steady clock.
double Seconds(const std::function<void()>& work);
// The middle of the values (the upper one of the two middles).
double Median(std::vector<double> values);
