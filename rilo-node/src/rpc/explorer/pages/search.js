// A search: goes on to the page the query names, or says that nothing matches.
import { el, notice, section } from '../dom.js';
import { resolveQuery } from '../search.js';

/** Resolves `query`; replaces the location with the page found, or shows "not found". */
export async function searchPage({ reader }, query) {
  let route = null;
  try {
    route = await resolveQuery(query, reader);
  } catch (err) {
    if (err.unreachable) throw err;
  }
  if (route) {
    location.replace(route);
    return { node: el('p', { class: 'muted' }, 'Opening…'), title: 'Search' };
  }
  const text = `Not found: nothing on this chain is named “${query}”. Try a block height, a block or `
    + 'transaction hash, an address (rilo1…) or a channel id.';
  return { node: section('Search', notice(text, 'warn')), title: 'Not found' };
}
