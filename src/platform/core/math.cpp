/*
 * Implements the larger quaternion and matrix operations behind the value types in the header.
 * Rotations are built as quaternions from Euler angles, an axis or a view direction, and TRS turns
 * them into matrix columns by rotating the scaled axes. Matrices act on column vectors, so in a
 * product the right-hand factor applies first. Degenerate input mostly falls back to a fixed
 * value: the identity for quaternions and the zero matrix for a singular inverse.
 */
#include "platform/core/math.h"

#include <algorithm>

namespace vanta {

// A quaternion holds the sine and cosine of half its angle, hence the 0.5 factor. Euler(0, 90, 0)
// gives about (0, 0.707, 0, 0.707), which turns forward (0, 0, 1) to right (1, 0, 0).
Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    float hx = xDeg * mathf::kDeg2Rad * 0.5f, hy = yDeg * mathf::kDeg2Rad * 0.5f, hz = zDeg * mathf::kDeg2Rad * 0.5f;
    Quaternion qx(std::sin(hx), 0, 0, std::cos(hx));
    Quaternion qy(0, std::sin(hy), 0, std::cos(hy));
    Quaternion qz(0, 0, std::sin(hz), std::cos(hz));
    return qy * qx * qz;  // Z first, then X, then Y
}

Quaternion Quaternion::AngleAxis(float angleDeg, Vector3 axis) {
    Vector3 n = axis.normalized();
    // normalized() returns an exact zero vector for an axis too short to have a direction, so
    // comparing with 0 is enough.
    if (n.sqrMagnitude() == 0) return identity();
    float h = angleDeg * mathf::kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

// Conjugate divided by the squared length, which also inverts quaternions that are not of unit
// length.
Quaternion Quaternion::Inverse(Quaternion q) {
    float n = Dot(q, q);
    if (n <= 0) return identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::normalized() const {
    float n = std::sqrt(Dot(*this, *this));
    if (n < 1e-12f) return identity();
    return {x / n, y / n, z / n, w / n};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // The absolute value treats q and -q as the same rotation, and the cap keeps rounding from
    // pushing acos outside its domain.
    float d = std::min(std::fabs(Dot(a.normalized(), b.normalized())), 1.0f);
    // Near 1 acos magnifies rounding noise, so angles under about 0.16 degrees are reported as 0.
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * mathf::kRad2Deg;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = mathf::Clamp01(t);
    float d = Dot(a, b);
    // b and -b are the same rotation; flipping the sign makes the path take the shorter arc.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(th) approaches zero and the weights below would divide by it,
    // so a straight blend, normalised again, takes over.
    if (d > 0.9995f) {
        Quaternion r(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
        return r.normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quaternion(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb).normalized();
}

// Builds a right-handed cross-product chain: right from up and forward, then a new up from forward
// and right. The given up need be neither unit length nor perpendicular to forward.
Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0) return identity();
    Vector3 r = Vector3::Cross(up, f).normalized();
    if (r.sqrMagnitude() == 0) {
        // forward parallel to up: pick any perpendicular right axis
        r = Vector3::Cross(std::fabs(f.y) < 0.9f ? Vector3::up() : Vector3::right(), f).normalized();
    }
    Vector3 u = Vector3::Cross(f, r);
    // Rotation matrix with columns r, u, f -> quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quaternion q;
    // The trace equals 4w² - 1, so a positive value means w is above one half. The other branches
    // solve first for the largest of x, y and z, which keeps the divisor s away from zero. Looking
    // along (0, 0, -1) gives trace -1 and takes the y branch: s = 4 and the result is (0, 1, 0,
    // 0).
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

// Reverses Euler. The x angle comes from an arcsine, so it lies within 90 degrees of level and the
// result may differ from the angles first given while describing the same rotation.
Vector3 Quaternion::eulerAngles() const {
    Quaternion q = normalized();
    // Rotation matrix entries needed for the Z-X-Y decomposition.
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    // m12 is minus the sine of x; rounding can take it just past 1, where asin would return NaN.
    float sx = std::clamp(-m12, -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else {
        // Gimbal lock: the roll folds into the yaw.
        y = std::atan2(-m20, m00);
        z = 0;
    }
    auto wrap = [](float rad) {
        float d = rad * mathf::kRad2Deg;
        d = std::fmod(d, 360.0f);
        if (d < 0) d += 360.0f;
        // Also catches a tiny negative angle that rounds to exactly 360 after the addition, so the
        // result stays below 360.
        if (d >= 360.0f - 1e-4f) d = 0;
        return d;
    };
    return {wrap(x), wrap(y), wrap(z)};
}

// Expands the quaternion into its rotation matrix and applies it. q must be of unit length,
// otherwise the result is distorted.
Vector3 operator*(Quaternion q, Vector3 v) {
    float x = q.x * 2, y = q.y * 2, z = q.z * 2;
    float xx = q.x * x, yy = q.y * y, zz = q.z * z;
    float xy = q.x * y, xz = q.x * z, yz = q.y * z;
    float wx = q.w * x, wy = q.w * y, wz = q.w * z;
    return {(1 - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
            (xy + wz) * v.x + (1 - (xx + zz)) * v.y + (yz - wx) * v.z,
            (xz - wy) * v.x + (yz + wx) * v.y + (1 - (xx + yy)) * v.z};
}

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
    Matrix4x4 m = identity();
    m.m03 = t.x;
    m.m13 = t.y;
    m.m23 = t.z;
    return m;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q) { return TRS({}, q, {1, 1, 1}); }

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 m;
    m.m00 = s.x;
    m.m11 = s.y;
    m.m22 = s.z;
    // A new matrix is all zeros, so the bottom-right element must be set for points to keep w = 1.
    m.m33 = 1;
    return m;
}

// Equals Translate * Rotate * Scale without the two products: each column is a scaled axis after
// rotation. Points are scaled first, then rotated, then moved.
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
    Vector3 cx = q * Vector3(s.x, 0, 0), cy = q * Vector3(0, s.y, 0), cz = q * Vector3(0, 0, s.z);
    Matrix4x4 m;
    m.m00 = cx.x; m.m10 = cx.y; m.m20 = cx.z;
    m.m01 = cy.x; m.m11 = cy.y; m.m21 = cy.z;
    m.m02 = cz.x; m.m12 = cz.y; m.m22 = cz.z;
    m.m03 = t.x;  m.m13 = t.y;  m.m23 = t.z;
    m.m33 = 1;
    return m;
}

// Maps the box to -1..1 on each axis. The view looks along negative z: z = -n goes to -1 and z =
// -f to 1. Opposite planes must differ, or the divisions fail.
Matrix4x4 Matrix4x4::Ortho(float l, float r, float b, float t, float n, float f) {
    Matrix4x4 m = identity();
    m.m00 = 2 / (r - l);
    m.m11 = 2 / (t - b);
    m.m22 = -2 / (f - n);
    m.m03 = -(r + l) / (r - l);
    m.m13 = -(t + b) / (t - b);
    m.m23 = -(f + n) / (f - n);
    return m;
}

// fovDeg is the vertical angle; the horizontal scale follows from aspect, width over height.
Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float n, float f) {
    float c = 1.0f / std::tan(fovDeg * mathf::kDeg2Rad * 0.5f);
    Matrix4x4 m;
    m.m00 = c / aspect;
    m.m11 = c;
    m.m22 = -(f + n) / (f - n);
    m.m23 = -(2 * f * n) / (f - n);
    // Puts -z into w, so the later division by w shrinks distant points. At z = -n both -z' and w
    // equal n, giving depth -1.
    m.m32 = -1;
    return m;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a(row, k) * b(k, col);
            r(row, col) = s;
        }
    return r;
}

Vector4 operator*(const Matrix4x4& a, Vector4 v) {
    return {a.m00 * v.x + a.m01 * v.y + a.m02 * v.z + a.m03 * v.w, a.m10 * v.x + a.m11 * v.y + a.m12 * v.z + a.m13 * v.w,
            a.m20 * v.x + a.m21 * v.y + a.m22 * v.z + a.m23 * v.w, a.m30 * v.x + a.m31 * v.y + a.m32 * v.z + a.m33 * v.w};
}

// Compares each element with an absolute tolerance of 1e-5, walking the sixteen floats in
// declaration order.
bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs((&a.m00)[i] - (&b.m00)[i]) > 1e-5f) return false;
    return true;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector4 r = *this * Vector4(p, 1);
    // With w near zero the division would blow up, so the undivided coordinates are returned.
    if (std::fabs(r.w) < 1e-12f) return {r.x, r.y, r.z};
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

// Skips the bottom row and the divide, which is right for matrices whose last row is 0, 0, 0, 1,
// such as those from TRS.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
            m20 * p.x + m21 * p.y + m22 * p.z + m23};
}

// Leaves out the fourth column, so directions are rotated and scaled but not moved.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z, m20 * v.x + m21 * v.y + m22 * v.z};
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r(i, j) = (*this)(j, i);
    return r;
}

// Expands along the first row with alternating signs; d3 takes the 3x3 determinant of the named
// rows and columns.
float Matrix4x4::determinant() const {
    const Matrix4x4& m = *this;
    auto d3 = [&](int r0, int r1, int r2, int c0, int c1, int c2) {
        return m(r0, c0) * (m(r1, c1) * m(r2, c2) - m(r1, c2) * m(r2, c1)) -
               m(r0, c1) * (m(r1, c0) * m(r2, c2) - m(r1, c2) * m(r2, c0)) +
               m(r0, c2) * (m(r1, c0) * m(r2, c1) - m(r1, c1) * m(r2, c0));
    };
    return m(0, 0) * d3(1, 2, 3, 1, 2, 3) - m(0, 1) * d3(1, 2, 3, 0, 2, 3) + m(0, 2) * d3(1, 2, 3, 0, 1, 3) -
           m(0, 3) * d3(1, 2, 3, 0, 1, 2);
}

Matrix4x4 Matrix4x4::inverse() const {
    // Gauss-Jordan with partial pivoting, in double for stability.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = (*this)(r, c);
            // The right half starts as the identity. Every row operation acts on all eight
            // columns, so it holds the inverse once the left half has become the identity.
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int p = c;
        // Bringing up the largest remaining entry avoids dividing by a tiny or zero pivot while a
        // better row exists.
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        if (std::fabs(a[p][c]) < 1e-12) return Matrix4x4();
        if (p != c)
            for (int k = 0; k < 8; ++k) std::swap(a[p][k], a[c][k]);
        double inv = 1.0 / a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] *= inv;
        // Clears the column above the pivot as well as below, so no back substitution is needed.
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            double f = a[r][c];
            if (f == 0) continue;
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out(r, c) = static_cast<float>(a[r][c + 4]);
    return out;
}

}  // namespace vanta
