#include "game/LabelPool.h"

#include "gfx/SurfaceFormat.h"

#include <deque>
#include <unordered_map>

namespace game
{

struct LabelPool::State
{
    int totalBytes = 0;
    std::unordered_map<uint32_t, lang::Ptr<Label>> labels;
    // Keys, the most recently added first; each key at most once.
    std::deque<uint32_t> order;
    int fontCount = 0;
};

LabelPool::State* LabelPool::pool = nullptr;

namespace
{

// Sets the pool up before main and tears it down at exit.
struct PoolLifetime
{
    PoolLifetime() { LabelPool::initCache(); }
    ~PoolLifetime() { LabelPool::destroyCache(); }
} poolLifetime;

} // namespace

LabelPool::Label::Label(const lang::Ptr<gfx::Image>& image)
    : image(image), width(image->getWidth()), height(image->getHeight()), offsetX(0), offsetY(0), size(0),
      colour(0), style(0)
{
}

LabelPool::Label::~Label() {}

void LabelPool::Label::draw(gfx::Context* context, int x, int y) const
{
    image->drawRegion(context, static_cast<float>(x - offsetX), static_cast<float>(y - offsetY), 0, 0, width,
                      height, static_cast<float>(width), static_cast<float>(height));
}

int LabelPool::Label::getByteSize() const
{
    return gfx::SurfaceFormat::getDataSize(image->getFormat(), height, width);
}

void LabelPool::Label::setPixels(const void* pixels)
{
    // The bytes are A8B8G8R8 whatever format the back end chose for the
    // image: naming their own format lets it convert instead of swapping.
    const gfx::SurfaceFormat format(gfx::SurfaceFormat::A8B8G8R8);
    image->setData(0, 0, pixels, gfx::SurfaceFormat::getDataSize(format, 1, width), 0, width, height, format);
}

bool LabelPool::Label::matches(std::string_view fontName, int size, uint32_t colour, std::string_view text,
                               int style) const
{
    return size == this->size && colour == this->colour && style == this->style && text == this->text &&
           fontName == this->fontName;
}

void LabelPool::Label::setIdentity(std::string_view fontName, int size, uint32_t colour,
                                   std::string_view text, int style)
{
    this->fontName = fontName;
    this->size = size;
    this->colour = colour;
    this->text = text;
    this->style = style;
}

uint32_t LabelPool::makeKey(std::string_view fontName, int size, uint32_t colour, std::string_view text,
                            int style)
{
    uint32_t h = 5381;
    for (char c : fontName)
        h = h * 33 + static_cast<unsigned char>(c);
    for (char c : text)
        h = h * 33 + static_cast<unsigned char>(c);
    h = h * 33 + static_cast<uint32_t>(size);
    h = h * 33 + colour;
    h = h * 33 + static_cast<uint32_t>(style);
    return h;
}

LabelPool::State& LabelPool::state()
{
    if (!pool)
        initCache();
    return *pool;
}

LabelPool::Label* LabelPool::find(uint32_t key)
{
    State& s = state();
    auto it = s.labels.find(key);
    return it == s.labels.end() ? nullptr : it->second.get();
}

LabelPool::Label* LabelPool::find(std::string_view fontName, int size, uint32_t colour, std::string_view text,
                                  int style)
{
    Label* label = find(makeKey(fontName, size, colour, text, style));
    return label && label->matches(fontName, size, colour, text, style) ? label : nullptr;
}

void LabelPool::add(std::string_view text, uint32_t colour, std::string_view fontName, int size, int style,
                    const lang::Ptr<Label>& label)
{
    State& s = state();
    const uint32_t key = makeKey(fontName, size, colour, text, style);
    label->setIdentity(fontName, size, colour, text, style);
    const int bytes = label->getByteSize();

    // A label of the same key leaves first, with its bytes and its place in
    // the order, so the total always matches what the pool holds.
    auto same = s.labels.find(key);
    if (same != s.labels.end())
    {
        s.totalBytes -= same->second->getByteSize();
        s.labels.erase(same);
        for (auto it = s.order.begin(); it != s.order.end(); ++it)
            if (*it == key)
            {
                s.order.erase(it);
                break;
            }
    }

    // 64-bit sums: a label near the int range must not wrap the comparison.
    while (!s.order.empty() && static_cast<int64_t>(s.totalBytes) + bytes > MAX_BYTES)
    {
        const uint32_t oldest = s.order.back();
        s.order.pop_back();
        auto it = s.labels.find(oldest);
        s.totalBytes -= it->second->getByteSize();
        s.labels.erase(it);
    }
    s.labels[key] = label;
    s.order.push_front(key);
    s.totalBytes += bytes;
}

void LabelPool::fontCreated()
{
    ++state().fontCount;
}

void LabelPool::fontDestroyed()
{
    State& s = state();
    if (--s.fontCount <= 0)
    {
        s.fontCount = 0;
        clear();
    }
}

void LabelPool::clear()
{
    State& s = state();
    s.labels.clear();
    s.order.clear();
    s.totalBytes = 0;
}

void LabelPool::initCache()
{
    if (!pool)
        pool = new State();
}

void LabelPool::destroyCache()
{
    // Labels still held at exit belong to a renderer that may be gone:
    // they are left alone rather than released.
    if (pool && pool->labels.empty())
    {
        delete pool;
        pool = nullptr;
    }
}

int LabelPool::getTotalBytes()
{
    return state().totalBytes;
}

int LabelPool::getLabelCount()
{
    return static_cast<int>(state().labels.size());
}

int LabelPool::getFontCount()
{
    return state().fontCount;
}

} // namespace game
