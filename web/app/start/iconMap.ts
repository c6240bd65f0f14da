import { mdiDocker, mdiGithub, mdiGitlab, mdiSourceFork } from '@quasar/extras/mdi-v7';

// The few MDI icons the page names are drawn from bundled SVG paths, so that
// no 400 KB icon font and stylesheet ship for four glyphs.
const svgIcons: Readonly<Record<string, string>> = {
  'mdi-docker': mdiDocker,
  'mdi-github': mdiGithub,
  'mdi-gitlab': mdiGitlab,
  'mdi-source-fork': mdiSourceFork,
};

export function mapIcon(name: string): { icon: string } | undefined {
  const icon = svgIcons[name];
  return icon === undefined ? undefined : { icon };
}
