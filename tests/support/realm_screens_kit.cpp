// The screens' tables for the tests.
#include "tests/support/realm_screens_kit.h"

namespace {

void word(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void text(std::vector<uint8_t>& out, const std::string& t)
{
    out.insert(out.end(), t.begin(), t.end());
    out.push_back(0);
}

void slot(std::vector<uint8_t>& out, const ScrollSlot& s)
{
    word(out, s.kind);
    word(out, s.x);
    out.push_back(s.y);
    out.push_back(s.appearance);
}

} // namespace

std::vector<uint8_t> ScrollStyle::bytes() const
{
    std::vector<uint8_t> out;
    word(out, key);
    word(out, text);
    for (uint16_t o : options) {
        word(out, o);
    }
    word(out, x);
    out.push_back(y);
    out.push_back(0);
    word(out, width);
    out.push_back(height);
    out.push_back(colours);
    out.push_back(static_cast<uint8_t>(fill));
    out.push_back(background);
    out.insert(out.end(), cell_lists.begin(), cell_lists.end());
    out.push_back(border);
    out.push_back(frame_colour);
    out.push_back(frame);
    out.push_back(options_on);
    out.push_back(static_cast<uint8_t>(sound));
    out.push_back(unused);
    slot(out, slot0);
    slot(out, slot1);
    return out;
}

std::vector<uint8_t> picture_list_item(const std::vector<ScrollPictureEntry>& pictures,
                                       const std::vector<std::string>& leading)
{
    std::vector<uint8_t> out;
    word(out, static_cast<uint16_t>(pictures.size()));
    for (size_t i = 0; i < pictures.size(); ++i) {
        text(out, i < leading.size() ? leading[i] : "");
    }
    for (const ScrollPictureEntry& p : pictures) {
        std::vector<uint8_t> record(14, 0);
        for (size_t i = 0; i < p.name.size() && i < 9; ++i) {
            record[i] = static_cast<uint8_t>(p.name[i]);
        }
        record[10] = static_cast<uint8_t>(p.width);
        record[11] = static_cast<uint8_t>(p.width >> 8);
        record[12] = p.height;
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

std::vector<uint8_t> cell_list_item(const std::vector<std::string>& lists)
{
    std::vector<uint8_t> out;
    word(out, static_cast<uint16_t>(lists.size()));
    for (const std::string& l : lists) {
        text(out, l);
    }
    return out;
}

std::vector<uint8_t> stage_text_item(const std::vector<std::pair<uint16_t, std::string>>& texts)
{
    std::vector<uint8_t> out;
    word(out, static_cast<uint16_t>(texts.size()));
    for (const auto& [key, t] : texts) {
        word(out, key);
        text(out, t);
    }
    return out;
}

std::vector<uint8_t> style_item(const std::vector<ScrollStyle>& styles)
{
    std::vector<uint8_t> out;
    word(out, static_cast<uint16_t>(styles.size()));
    for (const ScrollStyle& s : styles) {
        std::vector<uint8_t> b = s.bytes();
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}
