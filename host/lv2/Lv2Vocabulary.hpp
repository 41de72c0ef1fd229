// The LV2 words the DSP module and the UI module share: the URIDs they use, mapped once through the host's
// urid:map; a host feature by its URI; a patch:Set written with the atom forge and read back from an object;
// the text of a string or path atom. Header only, so each module holds its own copy.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>

namespace DISTRHO {

struct Lv2Urids {
    LV2_URID atomBlank, atomObject, atomPath, atomString, atomUrid, atomEventTransfer;
    LV2_URID patchGet, patchSet, patchProperty, patchValue;
};

// The URID of `uri` through the host's map; 0 without a map.
inline LV2_URID lv2Map(const LV2_URID_Map* map, const char* uri) {
    return map != nullptr ? map->map(map->handle, uri) : LV2_URID(0);
}

// The URIDs through the host's map, in the order above; all 0 without a map.
inline Lv2Urids lv2MapUrids(const LV2_URID_Map* map) {
    auto id = [map](const char* uri) { return lv2Map(map, uri); };
    return Lv2Urids{id(LV2_ATOM__Blank),  id(LV2_ATOM__Object), id(LV2_ATOM__Path),
                    id(LV2_ATOM__String), id(LV2_ATOM__URID),   id(LV2_ATOM__eventTransfer),
                    id(LV2_PATCH__Get),   id(LV2_PATCH__Set),   id(LV2_PATCH__property),
                    id(LV2_PATCH__value)};
}

// The data of the host's feature with this URI (the first one given), or null.
inline const void* lv2Feature(const LV2_Feature* const* features, const char* uri) noexcept {
    for (; features != nullptr && *features != nullptr; ++features)
        if (std::strcmp((*features)->URI, uri) == 0) return (*features)->data;
    return nullptr;
}

// An atom:Object, or the older atom:Blank that some hosts still send.
inline bool lv2IsObject(const LV2_Atom& atom, const Lv2Urids& urids) noexcept {
    return atom.type == urids.atomObject || atom.type == urids.atomBlank;
}

// Writes a patch:Set of `property` to `text` (`length` bytes and a NUL) as an atom:Path or an atom:String.
// False, with nothing written, when the forge has no room for the object's header.
inline bool lv2ForgePatchSet(LV2_Atom_Forge& forge, const Lv2Urids& urids, LV2_URID property, bool isPath,
                             const char* text, uint32_t length) noexcept {
    LV2_Atom_Forge_Frame frame;
    if (lv2_atom_forge_object(&forge, &frame, 0, urids.patchSet) == 0) return false;
    lv2_atom_forge_key(&forge, urids.patchProperty);
    lv2_atom_forge_urid(&forge, property);
    lv2_atom_forge_key(&forge, urids.patchValue);
    if (isPath)
        lv2_atom_forge_path(&forge, text, length);
    else
        lv2_atom_forge_string(&forge, text, length);
    lv2_atom_forge_pop(&forge, &frame);
    return true;
}

// The property (a URID) and the value of a patch:Set object. False when either is missing or the property
// is no URID.
inline bool lv2ReadPatchSet(const LV2_Atom_Object* object, const Lv2Urids& urids, LV2_URID& property,
                            const LV2_Atom*& value) noexcept {
    const LV2_Atom* key = nullptr;
    value = nullptr;
    lv2_atom_object_get(object, urids.patchProperty, &key, urids.patchValue, &value, 0);
    if (key == nullptr || value == nullptr || key->type != urids.atomUrid || key->size < sizeof(LV2_URID))
        return false;
    property = reinterpret_cast<const LV2_Atom_URID*>(key)->body;
    return true;
}

// The text of a string or path atom: its body up to the first NUL within its size, `length` bytes long.
// Null when the body holds no NUL.
inline const char* lv2TextOf(const LV2_Atom* atom, uint32_t& length) noexcept {
    const char* const text = static_cast<const char*>(LV2_ATOM_BODY_CONST(atom));
    const void* const end = std::memchr(text, '\0', atom->size);
    if (end == nullptr) return nullptr;
    length = uint32_t(static_cast<const char*>(end) - text);
    return text;
}

} // namespace DISTRHO
