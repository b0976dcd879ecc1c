-- Read into particleTable by loadLevel. Positions are pixels, times seconds.
particles = {
  -- Where a box breaks.
  boxBurst = {
    sprites = {'CHIP'}, lifeTime = 0.8, gravityY = 600,
    minScaleBegin = 1, maxScaleBegin = 2, minScaleEnd = 0.2, maxScaleEnd = 0.5,
    minAngleVel = -8, maxAngleVel = 8,
    emitter_circle = {minVel = 60, maxVel = 220},
  },
  -- The water's own splashes: fast and slow.
  waterSplash = {
    sprites = {'DROP'}, lifeTime = 0.9, gravityY = 500,
    minScaleBegin = 1.5, maxScaleBegin = 2.5, minScaleEnd = 0.5, maxScaleEnd = 1,
    emitter_circle = {minVel = 120, maxVel = 240, minAngleEmitter = 240, maxAngleEmitter = 300},
  },
  waterSplashUp = {
    sprites = {'DROP'}, lifeTime = 0.7, gravityY = 500,
    minScaleBegin = 1, maxScaleBegin = 2, minScaleEnd = 0.5, maxScaleEnd = 1,
    emitter_circle = {minVel = 60, maxVel = 140, minAngleEmitter = 240, maxAngleEmitter = 300},
  },
}
