// The pages' own words in the reader's language, for the card's page and the card maker alike:
// one choice of language, one way to fill a line's {names}, one way to put the words into the
// page. The tables (words/*.json, src/maker/page/words/*.json) come in the page itself, as a
// JSON block the build writes, so that they cost no request of their own.
'use strict';
var XmasWords = (function() {
  // The page's JSON block of that id, or nothing.
  function readBlock(id) {
    var block = document.getElementById(id);
    try {
      return block ? JSON.parse(block.textContent) : {};
    } catch (e) {
      console.warn('xmascard: the page\'s ' + id + ' are no JSON: ' + e.message);
      return {};
    }
  }

  // The first of the asked language, then the browser's, that has a table (the whole tag,
  // "pt-BR", before its language, "pt"); else English.
  function chooseLanguage(tables, asked) {
    var names = {};
    Object.keys(tables).forEach(function(name) { names[name.toLowerCase()] = name; });
    var wanted = [asked].concat(navigator.languages || [navigator.language]);
    for (var i = 0; i < wanted.length; ++i) {
      var whole = String(wanted[i] || '').toLowerCase().replace(/_/g, '-');
      var tag = whole.split('-')[0];
      if (tag === 'nb' || tag === 'nn') tag = 'no';  // Norwegian's two written forms
      if (Object.prototype.hasOwnProperty.call(names, whole)) return names[whole];
      if (Object.prototype.hasOwnProperty.call(names, tag)) return names[tag];
    }
    return 'en';
  }

  // The line `key` of the table, or English's where a translation lacks it, or the key itself
  // (a line no table has shows as its name, not as nothing), with each {name} that `values`
  // gives filled in; a {name} it does not give stays as written.
  function say(tables, language, key, values) {
    var own = tables[language] || {};
    var english = tables.en || {};
    var text = Object.prototype.hasOwnProperty.call(own, key) ? own[key]
        : Object.prototype.hasOwnProperty.call(english, key) ? english[key] : key;
    return String(text).replace(/\{(\w+)\}/g, function(all, name) {
      return values && Object.prototype.hasOwnProperty.call(values, name) ? String(values[name])
                                                                          : all;
    });
  }

  // The words of the page's JSON block `id` in the language asked for (?lang=, or the
  // browser's): {language, say(key, values), fill()}. fill() puts the words into the page:
  // data-word="key" as an element's text, data-word-label="key" as its aria-label; an element
  // whose key no table has keeps what the page says.
  function open(id, asked) {
    var tables = readBlock(id);
    var language = chooseLanguage(tables, asked);
    var words = {
      language: language,
      say: function(key, values) { return say(tables, language, key, values); },
      has: function(key) {
        return [tables[language] || {}, tables.en || {}].some(function(table) {
          return Object.prototype.hasOwnProperty.call(table, key);
        });
      },
      fill: function() {
        document.documentElement.lang = language;
        document.querySelectorAll('[data-word]').forEach(function(element) {
          var key = element.dataset.word;
          if (words.has(key)) element.textContent = words.say(key);
        });
        document.querySelectorAll('[data-word-label]').forEach(function(element) {
          var key = element.dataset.wordLabel;
          if (words.has(key)) element.setAttribute('aria-label', words.say(key));
        });
      },
    };
    return words;
  }

  return {open: open, readBlock: readBlock, chooseLanguage: chooseLanguage, say: say};
})();
