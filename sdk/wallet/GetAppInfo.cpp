/*
 * Answers installed-app checks in one of two ways, chosen when the code is compiled. On Android,
 * CheckApps binds the plugin through Initilized if that has not happened yet, then calls its Java
 * method; elsewhere it passes the identifier to the query given at construction.
 */
#include "sdk/wallet/GetAppInfo.h"

#if defined(__ANDROID__)
#include <SDL.h>
#include <jni.h>

#include <stdexcept>

#include "sdk/core/VQLogger.h"
#endif

namespace VeyraSDK::Scripts {

// The logger is not owned and is used when the plugin is bound, so it must live at least until
// then.
GetAppInfo::GetAppInfo(InstalledQuery query, SdkLogger* logger) : _query(std::move(query)), _logger(logger) {}

#if defined(__ANDROID__)

namespace {
JNIEnv* Env() { return static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv()); }
} // namespace

// Java global references are not released by the C++ side on their own; each one keeps its object
// from being collected until it is deleted here.
GetAppInfo::~GetAppInfo() {
    JNIEnv* env = Env();
    if (env == nullptr) return;
    if (GetApps != nullptr) env->DeleteGlobalRef(static_cast<jobject>(GetApps));
    if (activityContext != nullptr) env->DeleteGlobalRef(static_cast<jobject>(activityContext));
}

void GetAppInfo::Initilized() {
    JNIEnv* env = Env();
    // A non-null GetApps marks the binding as done, so calling this again does nothing.
    if (env == nullptr || GetApps != nullptr) return;
    jobject activity = static_cast<jobject>(SDL_AndroidGetActivity());
    // A local reference is valid only for a limited time on this thread, so the activity is kept
    // through a global one.
    activityContext = env->NewGlobalRef(activity);
    env->DeleteLocalRef(activity);
    // JNI wants slashes where PLUGIN_CLASS has dots; the two spellings must name the same class,
    // as must the return type in the signature below.
    jclass plugin = env->FindClass("com/lumenplug/appcheck/SearchApps");
    if (plugin == nullptr) {
        // The failed lookup leaves a Java exception pending, which has to be cleared before
        // further JNI calls are made.
        env->ExceptionClear();
        throw std::runtime_error(std::string("the app-check plugin ") + PLUGIN_CLASS + " is missing");
    }
    if (_logger != nullptr) _logger->Log(std::string("Checks ") + PLUGIN_CLASS);
    jmethodID instance = env->GetStaticMethodID(plugin, "instance", "()Lcom/lumenplug/appcheck/SearchApps;");
    jobject object = instance != nullptr ? env->CallStaticObjectMethod(plugin, instance) : nullptr;
    if (object != nullptr) {
        GetApps = env->NewGlobalRef(object);
        jmethodID setContext = env->GetMethodID(plugin, "setContext", "(Landroid/content/Context;)V");
        if (setContext != nullptr) env->CallVoidMethod(object, setContext, static_cast<jobject>(activityContext));
        env->DeleteLocalRef(object);
    }
    env->DeleteLocalRef(plugin);
}

bool GetAppInfo::CheckApps(const std::string& APP) {
    if (GetApps == nullptr) Initilized();
    JNIEnv* env = Env();
    // Without a Java environment or a bound plugin the answer is "not installed".
    if (env == nullptr || GetApps == nullptr) return false;
    jobject object = static_cast<jobject>(GetApps);
    jclass plugin = env->GetObjectClass(object);
    jmethodID check = env->GetMethodID(plugin, "appInstalledOrNot", "(Ljava/lang/String;)Z");
    jstring name = env->NewStringUTF(APP.c_str());
    const bool installed = check != nullptr && env->CallBooleanMethod(object, check, name) == JNI_TRUE;
    // Local references otherwise last until control returns to Java, so repeated checks would pile
    // them up.
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(plugin);
    return installed;
}

#else

GetAppInfo::~GetAppInfo() = default;

// No Java bridge here: nothing to bind.
void GetAppInfo::Initilized() {}

// With no query set, every app counts as not installed.
bool GetAppInfo::CheckApps(const std::string& APP) { return _query && _query(APP); }

#endif

} // namespace VeyraSDK::Scripts
