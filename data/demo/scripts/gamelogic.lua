-- The demo game: two towers of boxes on a bank beside a pool, and a ball
-- launched at them twice. The script runs in the game's table, so the
-- engine's functions and tables are globals here; Lua's own are under _G.
local G = _G
local pairs, ipairs = G.pairs, G.ipairs

local SCALE = 20                -- pixels per physics unit
local BLOCK, PROJECTILE = 2, 3  -- collider types
local LAUNCH = {x = 3, y = -5}  -- where the ball starts, in physics units
local CAMERA = {x = 0, y = -320} -- the screen's top left, in pixels
-- Launch velocities by frame; the aiming dots show the first one.
local SHOTS = {[20] = {x = 29, y = -11}, [80] = {x = 22, y = -12}}
local FIRST_SHOT = 20

-- With TARVOLO_DEMO_EXIT=<n> the demo captures frame n into capture.png of
-- the folder it runs in, prints that file's full path and ends; otherwise it
-- plays until the window closes.
local exitFrame = G.tonumber(G.os.getenv('TARVOLO_DEMO_EXIT') or '')

-- The folder the game works in, as it is named now: a write of the game
-- folder while the game runs moves this one aside under another name.
-- TARVOLO_GAME_FOLDER (set by scripts/run) stands in when it cannot be told.
local function currentFolder()
  local pipe = G.io.popen('pwd -P 2>/dev/null')
  local folder = pipe and pipe:read('*l')
  if pipe then pipe:close() end
  if folder and folder ~= '' then return folder end
  return G.os.getenv('TARVOLO_GAME_FOLDER') or '.'
end

local function buildObject(o)
  createBox(o.name, o.sprite or '', o.x, o.y, o.width, o.height, o.density or 0, 0.6, 0.1, true, false, 0)
  if o.strength then
    setColliderType(o.name, BLOCK)
    local t = objects.world[o.name]
    t.strength = o.strength
    t.materialName = 'wood'
  end
end

-- Loads the level and builds its objects; R starts here again.
function startScene()
  -- loadLevel keeps these three tables for the collision damage.
  objects.world = {}
  objects.joints = {}
  deadBlocks = {}
  scoreTable = {blocks = {score = 0}}
  loadLevel('/levels/demo', '')
  local level = loadedObjects

  objects.waterLevel = level.waterLevel
  waterMaxBuoyancyDepth = level.waterDepth
  physicsToWorld = SCALE
  timeSinceLevelStart = 0
  -- The theme draws the water at waterLevel x this scale.
  setPhysicsSimulationScale(SCALE)
  setTheme(level.theme)
  setTopLeft(CAMERA.x, CAMERA.y)

  for _, o in ipairs(level.objects) do buildObject(o) end
  for _, j in ipairs(level.joints) do createJoint(j) end

  frame, shots, broken, splashes = 0, 0, 0, 0
  rubberBandPos = LAUNCH
  setPhysicsEnabled(true)
end

local function launch(velocity)
  shots = shots + 1
  local name = 'ball' .. shots
  createCircle(name, 'BALL', LAUNCH.x, LAUNCH.y, 0.6, 6, 0.4, 0.2, true, 0)
  setColliderType(name, PROJECTILE)
  objects.world[name].damageFactors = 'ball'
  setVelocity(name, velocity.x, velocity.y)
end

-- Called by the engine --------------------------------------------------

function updateValues()
  settings.runs = (settings.runs or 0) + 1
end

function createStartUpAssets()
  G.res.createSpriteSheet('images/sprites.dat')
  G.res.createSystemFont('label', 'DejaVu Sans', 22, 255, 30, 40, 90)
  startScene()
end

-- Collision damage has already lowered the block's strength; a broken
-- block waits in deadBlocks until removeBlocks.
function projectileCollision(projectile, block, damage, dealt) end
function blockCollision(a, b, impact, hit) end

-- After every physics step: broken boxes go, in a burst of chips.
function removeBlocks()
  for name, t in pairs(deadBlocks) do
    if objects.world[name] then
      particles.addParticles('boxBurst', 12, t.x * SCALE, t.y * SCALE, 30, 30, 0, true, false)
      removeObject(name)
      objects.world[name] = nil
      broken = broken + 1
    end
    deadBlocks[name] = nil
  end
end

function playWaterSplash(isProjectile)
  splashes = splashes + 1
  print('Demo: splash\n')
end

function update(dt)
  frame = frame + 1
  timeSinceLevelStart = timeSinceLevelStart + dt
  if keyPressed.R then startScene() end
  if SHOTS[frame] then launch(SHOTS[frame]) end

  drawBackgroundNative()
  drawForegroundNative()
  drawGameNative()
  if frame < FIRST_SHOT then
    -- The dots move along the path as the animation value grows.
    setRenderState(-CAMERA.x, -CAMERA.y, 1, 1, 0, 0, 0, 1)
    g_launcher_scope_animation = frame / 6
    drawLauncherScopeNative(SHOTS[FIRST_SHOT].x, SHOTS[FIRST_SHOT].y, 0)
  end

  setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
  drawUITextNative({visible = true, scaleX = 1, scaleY = 1, font = 'label', x = 12, y = 10,
                    text = 'Boxes broken: ' .. broken, group = '', hanchor = 'LEFT', vanchor = 'TOP'}, 0, 0)

  if exitFrame and frame == exitFrame then
    captureScreen('capture.png')
    capturedBroken = broken
  end
  -- The capture is written after this frame is drawn.
  if exitFrame and frame == exitFrame + 1 then
    G.print('Demo: ' .. capturedBroken .. ' boxes broken')
    G.print('Capture: ' .. currentFolder() .. '/capture.png')
    requestExit()
  end
end

function applyForcesAtPhysicsStep() end
function clearLuaForceFunctions() end
function calculatePlaytime() end
function gamePaused() end
function gameResumed() end
function resolutionChanged(w, h) end
