'use strict';
// The raw text of a JSON object's top-level "id" member. Ids are echoed verbatim: JSON.parse would
// round a numeric id above 2^53, and a client would then never match its answer.
function rawTopLevelId(text) {
  let depth = 0;
  let i = 0;
  const n = text.length;
  const skipString = (at) => {
    let j = at + 1;
    while (j < n && text[j] !== '"') j += text[j] === '\\' ? 2 : 1;
    return j + 1;
  };
  while (i < n) {
    const c = text[i];
    if (c === '"') {
      const end = skipString(i);
      if (depth === 1 && text.slice(i, end) === '"id"') {
        let j = end;
        while (j < n && /\s/.test(text[j])) j++;
        if (text[j] === ':') {
          j++;
          while (j < n && /\s/.test(text[j])) j++;
          const start = j;
          if (text[j] === '"') j = skipString(j);
          else while (j < n && !/[,}\s\]]/.test(text[j])) j++;
          return text.slice(start, j);
        }
      }
      i = end;
    } else {
      if (c === '{' || c === '[') depth++;
      else if (c === '}' || c === ']') depth--;
      i++;
    }
  }
  return null;
}

module.exports = { rawTopLevelId };
