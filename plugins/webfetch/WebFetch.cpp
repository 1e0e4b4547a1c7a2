// The HTTP plug-in: GET, GET with Basic authorisation, form POST and URL
// escaping for a host's scripts. Its only state is the requests given a
// callback, which run from its tick.

#include "plugins/PluginApi.h"

#include "bot/ScriptRequests.h"
#include "http/HttpClient.h"
#include "http/PercentEscape.h"
#include "velt/VeltScript.h"

#include <exception>
#include <functional>

namespace {

// One set per loaded library, as the host's one engine has it.
struct Module {
    CScriptEngine* engine = nullptr;
    bot::ScriptRequests requests;
};

Module& module()
{
    static Module state;
    return state;
}

void nativeGet(CScriptVar* scope, void*)
{
    const std::string url = scope->getParameter("url")->getString();
    CScriptVar* callback = scope->getParameter("callback");
    if (bot::ScriptRequests::hasCallback(callback, "http_get")) {
        module().requests.start(httpGetUrlRequest(url, pluginUrlRules), callback, "http_get");
        return;
    }
    scope->getReturnVar()->setString(httpGetUrl(url, pluginUrlRules));
}

// Takes the domain and port as arguments of their own beside url, together with the user and
// password for this one request; nothing is remembered for the next call.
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
    CScriptVar* callback = scope->getParameter("callback");
    if (bot::ScriptRequests::hasCallback(callback, "http_post")) {
        module().requests.start(httpPostFormRequest(url, data, pluginUrlRules), callback, "http_post");
        return;
    }
    scope->getReturnVar()->setString(httpPostForm(url, data, pluginUrlRules));
}

// A failing callback goes where the host shows its failing hooks.
void runReported(const std::function<void()>& run)
{
    try {
        run();
    } catch (CScriptException* error) {
        module().engine->reportError(error->errorText);
        delete error;
    } catch (const std::exception& error) {
        module().engine->reportError(error.what());
    }
}

} // namespace

extern "C" void plugin_onLoad(void* argument)
{
    CScriptEngine* interpreter = static_cast<CScriptEngine*>(argument);
    module().requests.clear();
    module().engine = interpreter;
    module().requests.attach(*interpreter);
    interpreter->addNative("function http_get(url, callback?)", nativeGet, nullptr);
    interpreter->addNative("function http_getAuth(domain, port, url, user, pass)", nativeGetAuth, nullptr);
    interpreter->addNative("function http_escape(text)", nativeEscape, nullptr);
    interpreter->addNative("function http_post(url, data, callback?)", nativePost, nullptr);
}

// Each tick takes what the requests can do without waiting and calls the
// callbacks of those that ended.
extern "C" void plugin_onTick()
{
    if (module().engine)
        module().requests.runEnded(runReported);
}

// The engine's end cancels the requests: no callback runs after it.
extern "C" void plugin_onExit()
{
    module().requests.clear();
    module().engine = nullptr;
}
