// The camera path of "camera.txt": what each scene's path frames, as functions of path time.
#pragma once

#include <vector>

#include "showmath.h"

namespace assetgen::camera {

// A camera shot: where the eye is, what it looks at, and its roll in radians.
struct Shot {
    Vec3 eye;
    Vec3 target;
    float roll = 0;
};

// The path ranges the scenes ask for.
struct Range {
    float first, last;
};
inline constexpr Range kMosaicRange{0, 21020};      // Scene 9
inline constexpr Range kStreetRange{30000, 69900};  // Scene 4
inline constexpr Range kTownRange{70000, 109000};   // Scene 8
inline constexpr Range kSandRange{110000, 142100};  // Scene 10

// The intended shot at a path time (the file's keys sample these).
Shot MosaicShot(float pathTime);
Shot StreetShot(float pathTime);
Shot TownShot(float pathTime);
Shot SandShot(float pathTime);

// Camera angles (pitch about x, yaw about y, roll) that look from eye toward target.
Vec3 LookAngles(Vec3 eye, Vec3 target, float roll);

// Points the checks keep in view: the flag's centre in Scene 10.
Vec3 FlagCentre();

}  // namespace assetgen::camera
