particles = { nosprites = { lifeTime = 1, emitter_box = {} }, nobat = { sprites = {"P1"} },
  ok = { sprites = {"P1"}, lifeTime = 1, minScaleBegin = 1, maxScaleBegin = 1, emitter_box = {} } }
