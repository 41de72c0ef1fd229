// Mathematical constants of the chain, in double precision (the standard library offers them only as
// platform extensions).
#pragma once

constexpr double pi = 3.14159265358979323846;
constexpr double ln10 = 2.30258509299404568402;
