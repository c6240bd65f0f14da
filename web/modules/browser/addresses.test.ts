import { describe, expect, it, vi } from 'vitest';
import { effectiveAddress, typedAddress } from './addresses';
import { frameTitle } from './frameTitle';

describe('typed address', () => {
  it.each<[string, string | null]>([
    ['docs/page', 'https://docs/page'],
    ['  example.com  ', 'https://example.com'],
    ['http://plain.example/', 'http://plain.example/'],
    ['https://secure.example/', 'https://secure.example/'],
    ['HTTPS://upper.example', 'https://HTTPS://upper.example'],
    ['javascript:alert(1)', 'https://javascript:alert(1)'],
    // A server on this machine seldom speaks TLS.
    ['localhost:3000', 'http://localhost:3000'],
    ['localhost', 'http://localhost'],
    ['LocalHost:8080/app?x=1', 'http://LocalHost:8080/app?x=1'],
    ['127.0.0.1:8765', 'http://127.0.0.1:8765'],
    ['127.1.2.3/path', 'http://127.1.2.3/path'],
    ['[::1]:5173#top', 'http://[::1]:5173#top'],
    ['localhost.example.com', 'https://localhost.example.com'],
    ['localhost-dev:3000', 'https://localhost-dev:3000'],
    ['127.0.0.1.example.com', 'https://127.0.0.1.example.com'],
    ['user@localhost:3000', 'https://user@localhost:3000'],
    ['https://localhost:3000', 'https://localhost:3000'],
    ['   ', null],
    ['', null],
  ])('%j becomes %j', (text, expected) => {
    expect(typedAddress(text)).toBe(expected);
  });
});

describe('effective address', () => {
  const DOMAIN = 'quorvel.localhost';
  it.each<[string, string, string | null, string]>([
    [
      'a subdomain with a token',
      'https://app.quorvel.localhost/home',
      'tok',
      'https://app.quorvel.localhost/home?_quorvel_token=tok',
    ],
    [
      'a deeper subdomain keeps its query and replaces an old token',
      'http://a.b.quorvel.localhost/?x=1&_quorvel_token=old#top',
      'new',
      'http://a.b.quorvel.localhost/?x=1&_quorvel_token=new#top',
    ],
    ['a subdomain in capitals', 'https://APP.Quorvel.Localhost/', 'tok', 'https://app.quorvel.localhost/?_quorvel_token=tok'],
    [
      'a token that needs escaping',
      'https://app.quorvel.localhost/',
      'a b&c',
      'https://app.quorvel.localhost/?_quorvel_token=a+b%26c',
    ],
    ['a subdomain without a token', 'https://app.quorvel.localhost/home', null, 'https://app.quorvel.localhost/home'],
    ['a subdomain with an empty token', 'https://app.quorvel.localhost/home', '', 'https://app.quorvel.localhost/home'],
    ['the bare domain', 'https://quorvel.localhost/home', 'tok', 'https://quorvel.localhost/home'],
    ['a look-alike domain', 'https://evilquorvel.localhost/', 'tok', 'https://evilquorvel.localhost/'],
    [
      'the domain in the path only',
      'https://other.example/x.quorvel.localhost',
      'tok',
      'https://other.example/x.quorvel.localhost',
    ],
    [
      'the domain as a user name',
      'https://app.quorvel.localhost@other.example/',
      'tok',
      'https://app.quorvel.localhost@other.example/',
    ],
    ['another site', 'https://example.com/?q=1', 'tok', 'https://example.com/?q=1'],
  ])('%s', (_name, url, token, expected) => {
    expect(effectiveAddress(url, DOMAIN, token)).toBe(expected);
  });

  it('loads an address that does not parse unchanged, with its log line', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(effectiveAddress('not a url', DOMAIN, 'tok')).toBe('not a url');
    expect(error).toHaveBeenCalledWith('[BrowserView] Error processing URL:', expect.any(TypeError));
    error.mockRestore();
  });
});

describe('frame title', () => {
  const frameWith = (window: unknown) => ({ contentWindow: window }) as HTMLIFrameElement;
  const crossOrigin = {
    get document(): Document {
      throw new DOMException('Blocked a frame', 'SecurityError');
    },
  };
  it.each<[string, HTMLIFrameElement, string, string | null]>([
    ['a readable title', frameWith({ document: { title: 'Hello' } }), 'https://a.example/x', 'Hello'],
    ['an empty title', frameWith({ document: { title: '' } }), 'https://a.example/x', null],
    ['no document', frameWith({ document: null }), 'https://a.example/x', null],
    ['no window', frameWith(null), 'https://a.example/x', null],
    ['another origin: the host name', frameWith(crossOrigin), 'https://docs.example:8443/x', 'docs.example'],
    ['another origin, an address without a host', frameWith(crossOrigin), 'not a url', null],
  ])('%s', (_name, frame, url, expected) => {
    expect(frameTitle(frame, url)).toBe(expected);
  });
});
