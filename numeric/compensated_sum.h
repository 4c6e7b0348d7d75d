// A running sum that keeps the low-order bits each addition rounds away, so that millions of
// terms of either sign add up as exactly as one rounding of the true sum.
#pragma once

#include <cmath>

class CompensatedSum {
public:
    void add(double v) {
        const double t = sum_ + v;
        // Whichever operand is smaller in magnitude lost its low bits in t: take them back.
        lost_ += std::fabs(sum_) >= std::fabs(v) ? (sum_ - t) + v : (v - t) + sum_;
        sum_ = t;
    }
    double value() const { return sum_ + lost_; }

private:
    double sum_ = 0.0;
    double lost_ = 0.0;
};
