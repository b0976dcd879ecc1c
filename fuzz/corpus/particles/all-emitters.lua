particles = {
  dust = { sprites = {"P1", "P2"}, lifeTime = 1.5, gravityY = 40, minAngleVel = -2, maxAngleVel = 2,
           minScaleBegin = 0.5, maxScaleBegin = 1, minScaleEnd = 0, maxScaleEnd = 0.2,
           emitter_box = { minVelX = -20, maxVelX = 20, minVelY = -60, maxVelY = -10 } },
  ring = { sprites = {"P3"}, lifeTime = 2, randomizeBirthPosition = false, minScaleBegin = 1,
           maxScaleBegin = 1, minScaleEnd = 2, maxScaleEnd = 3,
           emitter_circle = { minVel = 10, maxVel = 40, minAngleEmitter = 0, maxAngleEmitter = 180 } },
  bats = { sprites = {"P1", "P2", "P3", "P4"}, animation = "lifeTime", animationLoop = 3,
           lifeTime = 2, minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1,
           emitter_bat = { targetX = 0.5, targetY = 0.25 } },
}
