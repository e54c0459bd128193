// The show's state: what each scene keeps from one frame to the next, each part declared in its own
// scene's file, and what one frame leaves to the next across scenes.
#pragma once

#include "platform/math/math3d.h"
#include "show/car_explosion.h"
#include "show/flag.h"
#include "show/rain.h"
#include "show/scene1.h"
#include "show/scene2.h"
#include "show/tuning.h"

struct ShowState {
  Flakes flakes;              // Scene 1: the random points its flight moves
  RingTrail ringTrail;        // Scene 2
  CarExplosion carExplosion;  // Scene 4
  Rain rain;                  // Scene 8 (spawned during loading)
  FlagGrid flag;              // Scene 10
  Tuning tuning{};            // read by the overlay and Scenes 4, 7, 9 and 10

  // Where the last camera call left the camera (PlayCameraPath or ApplyFreeCamera, in Scenes 4, 8, 9
  // and 10). Scenes 8 and 10 set their light there before their own camera call of the frame, so it is
  // the previous frame's position, or an earlier scene's.
  m3d::Vec3 cameraPosition;
};
