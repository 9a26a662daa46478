#pragma once
// Helpers of the vector and matrix functions, not exported.

void ge_swap_double(double& a, double& b);
// Writes v / |v| into out when |v| > 1e-10; otherwise out is untouched.
void ge_normalize_vector(const double* v, double* out);
