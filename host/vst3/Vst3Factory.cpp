/*
 * Answers the host's questions about the plug-in and makes its two kinds of object, the processor
 * component and the edit controller. Names, class ids and version are read from Vst3Module's
 * state, so that state must have been prepared before the factory describes or creates anything.
 * The three class descriptions build on each other: the wide one converts the second, which
 * extends the basic one, so a change in the basic one shows in all of them. A context set by the
 * host is held by reference and asked for IHostApplication at each creation. The factory deletes
 * itself with its last reference.
 */
#include "Vst3Factory.hpp"

#include "ConsoleOutput.hpp"
#include "ExceptionGuard.hpp"
#include "host/vst3/state/Utf16Text.hpp"
#include "Vst3Component.hpp"
#include "Vst3Controller.hpp"
#include "Vst3Module.hpp"
#include "host/vst3/lifetime/Vst3DeferredRelease.hpp"

#include <cstring>
#include <new>
#include <vector>

namespace DISTRHO {

namespace {

// Copies at most size - 1 bytes and closes with NUL.
void copyText(char* dst, const char* src, size_t size) {
    // A null source is copied as an empty string. strncpy writes no NUL when the source fills the
    // space, hence the explicit one after it: with size 4, "Reverb" becomes "Rev" and a NUL. Size
    // must be at least 1, or size - 1 wraps around.
    std::strncpy(dst, src != nullptr ? src : "", size - 1);
    dst[size - 1] = '\0';
}

// The description is null before the module is prepared and again after the balancing exit; the
// name is then empty.
const char* pluginName() {
    return Vst3Module::description() != nullptr ? Vst3Module::description()->getName() : "";
}
const char* pluginMaker() {
    return Vst3Module::description() != nullptr ? Vst3Module::description()->getMaker() : "";
}

} // namespace

v3::tresult Vst3Factory::queryInterface(const v3::TUID iid, void** obj) {
    DISTRHO_SAFE_ASSERT_RETURN(obj != nullptr, v3::kInvalidArgument);
    // One pointer serves all four ids, since IPluginFactory3 derives from the other three. The
    // reference is added on the caller's behalf, who must release it.
    if (v3::sameIid(iid, v3::iidFUnknown) || v3::sameIid(iid, v3::iidIPluginFactory) ||
        v3::sameIid(iid, v3::iidIPluginFactory2) || v3::sameIid(iid, v3::iidIPluginFactory3)) {
        addRef();
        *obj = static_cast<v3::IPluginFactory3*>(this);
        return V3_OK;
    }
    *obj = nullptr;
    return v3::kNoInterface;
}

uint32_t Vst3Factory::addRef() {
    return refs_.add();
}

uint32_t Vst3Factory::release() {
    // The count starts at 1, the reference that GetPluginFactory hands out.
    const int32_t left = refs_.drop();
    if (left > 0) return uint32_t(left);
    if (hostContext_ != nullptr) hostContext_->release();
    // Views that the host dropped while their connection point or scale support was still
    // referenced were put aside by Vst3View and are destroyed here. The delete comes last because
    // hostContext_ is a member.
    destroyDeferred();
    delete this;
    return 0;
}

v3::tresult Vst3Factory::getFactoryInfo(v3::PFactoryInfo* info) {
    DISTRHO_SAFE_ASSERT_RETURN(info != nullptr, v3::kInvalidArgument);
    std::memset(info, 0, sizeof(*info));
    copyText(info->vendor, pluginMaker(), sizeof(info->vendor));
    copyText(info->url, Vst3Module::description() != nullptr ? Vst3Module::description()->getHomePage() : "",
             sizeof(info->url));
    info->flags = v3::PFactoryInfo::kUnicode;
    return V3_OK;
}

int32_t Vst3Factory::countClasses() {
    return 2;
}

v3::tresult Vst3Factory::getClassInfo(int32_t index, v3::PClassInfo* info) {
    DISTRHO_SAFE_ASSERT_RETURN(info != nullptr, v3::kInvalidArgument);
    DISTRHO_SAFE_ASSERT_RETURN(index >= 0 && index <= 2, v3::kInvalidArgument);
    std::memset(info, 0, sizeof(*info));
    // Class ids are 16 raw bytes that may include zeros, so they are copied by length and not as
    // text. createInstance compares against the same bytes.
    std::memcpy(info->cid, index == 0 ? Vst3Module::processorClassId() : Vst3Module::controllerClassId(), 16);
    info->cardinality = v3::PClassInfo::kManyInstances;
    copyText(info->category, index == 0 ? "Audio Module Class" : "Component Controller Class",
             sizeof(info->category));
    copyText(info->name, pluginName(), sizeof(info->name));
    return V3_OK;
}

v3::tresult Vst3Factory::getClassInfo2(int32_t index, v3::PClassInfo2* info) {
    DISTRHO_SAFE_ASSERT_RETURN(info != nullptr, v3::kInvalidArgument);
    v3::PClassInfo basic;
    const v3::tresult res = getClassInfo(index, &basic);
    // On a refused index the caller's struct is left untouched, as it is cleared only after this
    // check.
    if (res != V3_OK) return res;
    std::memset(info, 0, sizeof(*info));
    std::memcpy(info->cid, basic.cid, 16);
    info->cardinality = basic.cardinality;
    std::memcpy(info->category, basic.category, sizeof(info->category));
    std::memcpy(info->name, basic.name, sizeof(info->name));
    info->classFlags = 1; // distributable
    copyText(info->subCategories, Vst3Module::kSubcategories, sizeof(info->subCategories));
    copyText(info->vendor, pluginMaker(), sizeof(info->vendor));
    // versionText builds a std::string, which can throw; the guard keeps the exception from
    // reaching the host and gives false instead. A version of 0x010203 reads "1.2.3".
    const bool versionKnown = guardedCall("getClassInfo2", [info] {
        copyText(info->version, Vst3Module::versionText().c_str(), sizeof(info->version));
    });
    if (!versionKnown) return v3::kOutOfMemory;
    copyText(info->sdkVersion, Vst3Module::kSdkVersion, sizeof(info->sdkVersion));
    return V3_OK;
}

v3::tresult Vst3Factory::getClassInfoUnicode(int32_t index, v3::PClassInfoW* info) {
    DISTRHO_SAFE_ASSERT_RETURN(info != nullptr, v3::kInvalidArgument);
    v3::PClassInfo2 narrow;
    const v3::tresult res = getClassInfo2(index, &narrow);
    if (res != V3_OK) return res;
    std::memset(info, 0, sizeof(*info));
    std::memcpy(info->cid, narrow.cid, 16);
    info->cardinality = narrow.cardinality;
    // Category and subcategories are copied as bytes, for they stay narrow in the wide struct too;
    // name, vendor and the two versions are converted to UTF-16.
    std::memcpy(info->category, narrow.category, sizeof(info->category));
    utf8ToUtf16(narrow.name, info->name, 64);
    info->classFlags = narrow.classFlags;
    std::memcpy(info->subCategories, narrow.subCategories, sizeof(info->subCategories));
    utf8ToUtf16(narrow.vendor, info->vendor, 64);
    utf8ToUtf16(narrow.version, info->version, 64);
    utf8ToUtf16(narrow.sdkVersion, info->sdkVersion, 64);
    return V3_OK;
}

v3::tresult Vst3Factory::createInstance(v3::FIDString cid, v3::FIDString iid, void** obj) {
    DISTRHO_SAFE_ASSERT_RETURN(obj != nullptr, v3::kInvalidArgument);
    *obj = nullptr;
    // Stays null when no context was set or the context does not offer IHostApplication; the
    // object is then made with a null host application. A successful query gives a reference that
    // is released at the end, whichever branch ran.
    v3::IHostApplication* hostApplication = nullptr;
    if (hostContext_ != nullptr &&
        hostContext_->queryInterface(v3::iidIHostApplication.data(),
                                     reinterpret_cast<void**>(&hostApplication)) != V3_OK)
        hostApplication = nullptr;

    const bool unknown = v3::sameIid(iid, v3::iidFUnknown);
    v3::tresult result = v3::kNoInterface;
    // Both the class and the interface must match, else the result is kNoInterface with *obj null.
    // The object is cast to its interface before it becomes a void*, because the host reads that
    // pointer back as the interface and the object's own address may differ. A constructor that
    // throws gives null, reported as kOutOfMemory.
    if (cid != nullptr && std::memcmp(cid, Vst3Module::processorClassId(), 16) == 0 &&
        (unknown || v3::sameIid(iid, v3::iidIComponent))) {
        *obj = guardedCall("createInstance", static_cast<v3::IComponent*>(nullptr),
                           [&] { return static_cast<v3::IComponent*>(new Vst3Component(hostApplication)); });
        result = *obj != nullptr ? V3_OK : v3::kOutOfMemory;
    } else if (cid != nullptr && std::memcmp(cid, Vst3Module::controllerClassId(), 16) == 0 &&
               (unknown || v3::sameIid(iid, v3::iidIEditController))) {
        *obj = guardedCall("createInstance", static_cast<v3::IEditController*>(nullptr), [&] {
            return static_cast<v3::IEditController*>(new Vst3Controller(hostApplication));
        });
        result = *obj != nullptr ? V3_OK : v3::kOutOfMemory;
    }
    if (hostApplication != nullptr) hostApplication->release(); // the new object keeps its own reference
    return result;
}

v3::tresult Vst3Factory::setHostContext(v3::FUnknown* context) {
    // The new context is referenced before the old one is released: when both are the same object,
    // the other order could destroy it in between. Null just drops the current context.
    if (context != nullptr) context->addRef();
    if (hostContext_ != nullptr) hostContext_->release();
    hostContext_ = context;
    return V3_OK;
}

} // namespace DISTRHO
