particles = { odd = { sprites = {"P2", "NOPE"}, animation = "lifeTime", animationLoop = 1e30,
  lifeTime = 0, minScaleBegin = 0, maxScaleBegin = 1e-30, minScaleEnd = 1/0, maxScaleEnd = -1/0,
  gravityX = 0/0, emitter_circle = { minVel = 1e30, maxVel = -1e30, minAngleEmitter = 0/0 } },
  empty = { sprites = {}, emitter_box = {} } }
