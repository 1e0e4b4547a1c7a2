// The HTTP plug-in: GET, GET with Basic authorisation, form POST and URL
// escaping for a host's scripts. It keeps no state.

#include "plugins/PluginApi.h"

#include "http/HttpClient.h"
#include "http/PercentEscape.h"
#include "velt/VeltScript.h"

namespace {

void nativeGet(CScriptVar* scope, void*)
{
    const std::string url = scope->getParameter("url")->getString();
    scope->getReturnVar()->setString(httpGetUrl(url, pluginUrlRules));
}

void nativeGetAuth(CScriptVar* scope, void*)
{
    const std::string domain = scope->getParameter("domain")->getString();
    const std::string user = scope->getParameter("user")->getString();
    const std::string pass = scope->getParameter("pass")->getString();
    const std::string url = scope->getParameter("url")->getString();
    const int port = scope->getParameter("port")->getInt();
    scope->getReturnVar()->setString(httpGetRequest(domain, port, url, user, pass));
}

void nativeEscape(CScriptVar* scope, void*)
{
    const std::string text = scope->getParameter("text")->getString();
    scope->getReturnVar()->setString(percentEscape(text));
}

void nativePost(CScriptVar* scope, void*)
{
    const std::string data = scope->getParameter("data")->getString();
    const std::string url = scope->getParameter("url")->getString();
    scope->getReturnVar()->setString(httpPostForm(url, data, pluginUrlRules));
}

} // namespace

extern "C" void plugin_onLoad(void* argument)
{
    CScriptEngine* interpreter = static_cast<CScriptEngine*>(argument);
    interpreter->addNative("function http_get(url)", nativeGet, nullptr);
    interpreter->addNative("function http_getAuth(domain, port, url, user, pass)", nativeGetAuth, nullptr);
    interpreter->addNative("function http_escape(text)", nativeEscape, nullptr);
    interpreter->addNative("function http_post(url, data)", nativePost, nullptr);
}

// Nothing to tick and nothing to release.
extern "C" void plugin_onTick() {}
extern "C" void plugin_onExit() {}
