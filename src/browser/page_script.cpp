#include "browser/page_script.h"

#include <QJsonDocument>

namespace dropship {

namespace {

// Operations (arguments → value):
//   doc                                 the top document's number
//   docList                             the documents' addresses: the top document, then per frame
//                                       in index order that frame's own frame documents and then
//                                       its document; frames whose document cannot be reached are
//                                       left out (with what they hold)
//   hasText   text                      whether a document's root outerHTML contains text
//   byTag     tag                       numbers of every element with the tag, document by document
//   named     tag, value, n, epoch      the element of the first document whose tag collection has
//                                       one element with id or name value (of several, the n-th);
//                                       the collections of the last tag are kept until epoch moves
//   match     ids, name, value, contains, n
//                                       the number of the (n+1)-th element whose property text,
//                                       ASCII letters lower-cased, contains or equals value; else 0
//   get       id, name                  the property's text; empty when unreadable or gone
//   set       id, name, text            writes the property
//   invoke    id, name                  calls the method without arguments
const char kLibrary[] = R"JS((function (op, a) {
  'use strict';
  var R = window.__dropshipPageDriver;
  if (!R) {
    R = { doc: a.seed, next: a.seed + 1, els: new Map(), ids: new WeakMap(), named: null, names: new Map() };
    Object.defineProperty(window, '__dropshipPageDriver', { value: R });
  }
  function docs() {
    var out = [document];
    (function add(d) {
      var frames = d.defaultView ? d.defaultView.frames : null;
      if (!frames) return;
      for (var i = 0; i < frames.length; i++) {
        var fd = null;
        try { fd = frames[i].document; } catch (e) { fd = null; }
        if (!fd) continue;
        add(fd);
        out.push(fd);
      }
    })(document);
    return out;
  }
  function idOf(e) {
    var id = R.ids.get(e);
    if (id === undefined) {
      id = R.next++;
      R.ids.set(e, id);
      R.els.set(id, e);
    }
    return id;
  }
  function element(id) {
    var e = R.els.get(id);
    if (!e) return null;
    var d = e.ownerDocument;
    return d && d.defaultView ? e : null;
  }
  function lowerAscii(s) {
    return s.replace(/[A-Z]+/g, function (m) { return m.toLowerCase(); });
  }
  function propName(e, name) {
    if (name in e) return name;
    var proto = Object.getPrototypeOf(e);
    var known = R.names.get(proto);
    if (!known) {
      known = new Map();
      for (var k in e) {
        var low = lowerAscii(k);
        if (!known.has(low)) known.set(low, k);
      }
      R.names.set(proto, known);
    }
    var found = known.get(lowerAscii(name));
    return found === undefined ? null : found;
  }
  function asText(v) {
    var t = typeof v;
    if (t === 'string') return v;
    if (t === 'number' || t === 'boolean' || t === 'bigint') return String(v);
    return '';
  }
  function read(e, name) {
    var k = propName(e, name);
    if (k === null) return '';
    try { return asText(e[k]); } catch (x) { return ''; }
  }
  function run() {
    switch (op) {
    case 'doc':
      return R.doc;
    case 'docList':
      return docs().map(function (d) { return d.URL; });
    case 'hasText':
      return docs().some(function (d) {
        return d.documentElement !== null && d.documentElement.outerHTML.indexOf(a.text) >= 0;
      });
    case 'byTag': {
      var ids = [];
      docs().forEach(function (d) {
        var all = d.getElementsByTagName(a.tag);
        for (var i = 0; i < all.length; i++) ids.push(idOf(all[i]));
      });
      return ids;
    }
    case 'named': {
      if (!R.named || R.named.tag !== a.tag || R.named.epoch !== a.epoch)
        R.named = { tag: a.tag, epoch: a.epoch, byDoc: new Map() };
      var list = docs();
      for (var i = 0; i < list.length; i++) {
        var d = list[i];
        var all = R.named.byDoc.get(d);
        if (!all) {
          all = d.getElementsByTagName(a.tag);
          R.named.byDoc.set(d, all);
        }
        var hits = [];
        for (var j = 0; j < all.length; j++) {
          var e = all[j];
          if (e.id === a.value || e.getAttribute('name') === a.value) hits.push(e);
        }
        var hit = hits.length === 1 ? hits[0] : hits[a.n];
        if (hit) return idOf(hit);
      }
      return 0;
    }
    case 'match': {
      var seen = 0;
      for (var i = 0; i < a.ids.length; i++) {
        var e = element(a.ids[i]);
        var text = e ? lowerAscii(read(e, a.name)) : '';
        if (a.contains ? text.indexOf(a.value) >= 0 : text === a.value) {
          if (seen === a.n) return a.ids[i];
          ++seen;
        }
      }
      return 0;
    }
    case 'get': {
      var e = element(a.id);
      return e ? read(e, a.name) : '';
    }
    case 'set': {
      var e = element(a.id);
      if (e) {
        var k = propName(e, a.name);
        try { e[k === null ? a.name : k] = a.text; } catch (x) {}
      }
      return true;
    }
    case 'invoke': {
      var e = element(a.id);
      if (e) {
        var k = propName(e, a.name);
        if (k !== null && typeof e[k] === 'function') {
          try { e[k](); } catch (x) {}
        }
      }
      return true;
    }
    }
    return null;
  }
  var value = run();
  return { doc: R.doc, next: R.next, value: value };
}))JS";

} // namespace

QString pageScriptCall(const QString& op, const QJsonObject& arguments) {
    const QByteArray args = QJsonDocument(arguments).toJson(QJsonDocument::Compact);
    const QByteArray opText =
        QJsonDocument(QJsonObject{{QStringLiteral("op"), op}}).toJson(QJsonDocument::Compact);
    // opText is {"op":"..."}: the call reads it back out, which keeps the quoting in JSON's hands.
    return QString::fromUtf8(QByteArray(kLibrary) + "(" + opText + ".op, " + args + ")");
}

} // namespace dropship
