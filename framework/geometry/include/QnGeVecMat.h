#pragma once
// Plain functions on arrays of doubles: 3-component vectors, planar
// coordinates, row-major matrices (element (i, j) of an r x c matrix at
// i*c + j), a Gauss-Jordan solver and member direction-cosine matrices.
// Angles are in radians.
#include "VennickExport.h"

VENNICK_API double ge_safe_acos(double x);
VENNICK_API double ge_vector_len(double* v);
VENNICK_API double ge_vector_dot_vector(double* a, double* b);
// out = a x b; out must not be a or b. Answers 0.
VENNICK_API int ge_vector_cross_vector(double* a, double* b, double* out);
// Cosine of the angle between a and b; 0 when either is the zero vector.
VENNICK_API double ge_vector_cos(double* a, double* b);
VENNICK_API double ge_get_dist(double x1, double y1, double x2, double y2);
VENNICK_API double ge_get_dist(double x1, double y1, double z1, double x2, double y2, double z2);
VENNICK_API void ge_shift_coordinate(double dx, double dy, double* x, double* y);
VENNICK_API void ge_rotate_coordinate(double angle, double* x, double* y);
// Unit vector from `from` to `to`; out is left untouched when they coincide.
VENNICK_API void ge_form_vector_normalized(const double* from, const double* to, double* out);
VENNICK_API void ge_form_vector(const double* from, const double* to, double* out);

VENNICK_API void ge_set_identity(double* m, int n);
// c (m x p) = a (m x n) * b (n x p); c must not share storage with a or b.
VENNICK_API void ge_mut_matrix(double* c, const double* a, const double* b, int m, int n, int p);
// c (m x p) = a^T * b with a stored n x m and b n x p.
VENNICK_API void ge_mut_matrix_1(double* c, const double* a, const double* b, int m, int n, int p);
VENNICK_API void ge_mut_matrix_lr(double* d, const double* a, const double* b, const double* c,
                                  int m, int n, int p, int q);
VENNICK_API void ge_mut_matrix_lr_1(double* d, const double* a, const double* b, const double* c,
                                    int m, int n, int p, int q);
// out = mats[0] * mats[1] * ... * mats[count-1], all n x n, count >= 2.
VENNICK_API void ge_mut_square_matrices(double* out, double* const* mats, int n, int count);
// Gauss-Jordan elimination with full pivoting: a (n x n) becomes its inverse
// and b (n x m) the solution A^-1 * B. A zero pivot is replaced by 1e-10.
VENNICK_API void ge_gaussj(double* a, int n, double* b, int m);
VENNICK_API void ge_inverse_matrix(double* a, int n);

VENNICK_API int ge_form_vecter_lamda(double* e1, double* e2, double* e3, double* lamda);
VENNICK_API int ge_xyz_to_XYZ(double* origin, double* lamda, double* xyz);
VENNICK_API int ge_form_euler_lamda(double alpha, double beta, double gamma, double* lamda);
VENNICK_API int ge_form_zhigan_lamda(double* xs, double* ys, double* zs, double roll,
                                     double* lamda);
VENNICK_API int ge_get_euler_angle(double* e1, double* e2, double* e3, double& a, double& b,
                                   double& c);
