// Pages are named by the URL hash: "#/", "#/block/H", "#/tx/HASH", "#/address/A",
// "#/channel/ID", "#/channels" and "#/search/QUERY".

const PAGES = new Set(['block', 'tx', 'address', 'channel', 'channels', 'search']);

function decoded(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return text; // a stray "%" is taken as written
  }
}

/** The route of a location hash: { page, arg }; unknown hashes give the home page. */
export function parseRoute(hash) {
  const [, page = '', ...rest] = String(hash).replace(/^#/, '').split('/');
  return PAGES.has(page) ? { page, arg: decoded(rest.join('/')) } : { page: 'home', arg: '' };
}
