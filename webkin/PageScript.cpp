#include "webkin/PageScript.h"
#include "webkin/DevToolsProtocol.h"

#include <cmath>
#include <cstdio>

namespace Webkin {

namespace {

std::string Encode(const Json& value) {
    return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

const char kBootstrap[] = R"JS((function (bindingName, names, watch) {
  const binding = globalThis[bindingName];
  if (typeof binding !== 'function') return;
  try { delete globalThis[bindingName]; } catch (e) {}
  const stringify = JSON.stringify;
  const send = function (message) { try { binding(stringify(message)); } catch (e) {} };
  const tag = function (v) {
    if (typeof v === 'boolean') return ['b', v];
    if (typeof v === 'number') return ['n', Number.isFinite(v) ? v : String(v)];
    if (typeof v === 'string') return ['s', v];
    return ['o'];
  };
  let client = globalThis.Client;
  if (typeof client !== 'object' || client === null) {
    client = {};
    Object.defineProperty(globalThis, 'Client', { value: client, writable: true, configurable: true });
  }
  for (const name of names) {
    Object.defineProperty(client, name, {
      value: function (...args) { send({ k: 'call', name: name, args: args.map(tag) }); },
      writable: true, configurable: true, enumerable: true });
  }
  if (!watch) return;
  let lastTitle = '';
  const checkTitle = function () {
    const title = document.title;
    if (title !== lastTitle) { lastTitle = title; send({ k: 'title', title: title }); }
  };
  new MutationObserver(checkTitle).observe(document, { subtree: true, childList: true, characterData: true });
  document.addEventListener('DOMContentLoaded', checkTitle);
  let lastCursor = '';
  document.addEventListener('mousemove', function (event) {
    let element = event.target;
    if (element && !(element instanceof Element)) element = element.parentElement;
    if (!element) return;
    const cursor = getComputedStyle(element).cursor;
    const type = (element.getAttribute('type') || 'text').toLowerCase();
    const editable = element.isContentEditable || element.tagName === 'TEXTAREA' ||
      (element.tagName === 'INPUT' && ['text', 'search', 'email', 'url', 'tel', 'password', 'number'].includes(type));
    const key = cursor + (editable ? '|e' : '');
    if (key !== lastCursor) { lastCursor = key; send({ k: 'cursor', cursor: cursor, editable: editable }); }
  }, true);
}))JS";

} // namespace

const char kDeselectScript[] = "(function(){var s=window.getSelection();if(s)s.removeAllRanges();})()";
const char kContentTextScript[] = "document.body ? document.body.innerText : ''";

std::string BootstrapScript(const std::string& bindingName, const std::vector<std::string>& names,
                            bool watch) {
    Json list = Json::array();
    for (const std::string& name : names)
        list.push_back(name);
    return std::string(kBootstrap) + "(" + Encode(bindingName) + ", " + Encode(list) + ", " +
           (watch ? "true" : "false") + ");";
}

std::string PropertyScript(const std::string& name, const Engine::JSValue& value) {
    std::string encoded;
    if (value.isBoolean()) {
        encoded = value.toBoolean() ? "true" : "false";
    } else if (value.isInteger()) {
        encoded = std::to_string(value.toInteger());
    } else if (value.isDouble()) {
        double d = value.toDouble();
        if (std::isnan(d)) {
            encoded = "NaN";
        } else if (std::isinf(d)) {
            encoded = d > 0 ? "Infinity" : "-Infinity";
        } else {
            encoded = Encode(Json(d));
        }
    } else if (value.isString()) {
        encoded = Encode(Json(value.toString()));
    } else {
        encoded = "null";
    }
    return "globalThis[" + Encode(Json(name)) + "] = " + encoded + ";";
}

std::string ZoomScript(double factor) {
    char number[32];
    std::snprintf(number, sizeof number, "%.4g", factor);
    return std::string("(function (z) {\n"
                       "  const apply = function () {\n"
                       "    if (!document.documentElement) return false;\n"
                       "    document.documentElement.style.zoom = z; return true; };\n"
                       "  if (apply()) return;\n"
                       "  const o = new MutationObserver(function () { if (apply()) o.disconnect(); });\n"
                       "  o.observe(document, { childList: true });\n"
                       "})('") +
           number + "');";
}

} // namespace Webkin
